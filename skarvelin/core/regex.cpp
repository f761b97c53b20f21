/*
 * Wraps PCRE2 in the `Regex` class. The constructor compiles the pattern, after rewriting it if
 * ASCII case is to be ignored, and `find` is the one place that runs the matcher; `search`,
 * `find_all` and `replace_all` are built on it. Each call of `find` makes its own match data, so a
 * shared object is only read while matching. Offsets are bytes throughout.
 */
#include "core/regex.hpp"

// Must come before the include: it makes the plain pcre2_ names stand for the 8-bit library, whose
// units are the bytes of UTF-8.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <stdexcept>
#include <string>

#include "core/text.hpp"

namespace skarvelin {

// PCRE2's objects, each freed by its owner.
struct CodeFree {
    void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};
struct MatchDataFree {
    void operator()(pcre2_match_data* d) const { pcre2_match_data_free(d); }
};
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataFree>;

// Defined here so that the header needs no PCRE2 types.
struct Regex::Impl {
    std::unique_ptr<pcre2_code, CodeFree> code;
    uint32_t group_count = 0;
};

namespace {

char other_case(char c) { return text::ascii_other_case(c); }

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

// One pass over the pattern, with `in_class` telling whether the scan stands between square
// brackets, where a letter cannot be replaced by a class of its own.
std::string ascii_caseless_pattern(std::string_view p) {
    std::string out;
    bool in_class = false;
    // The other-case letters of the current class, held back until its closing bracket so that
    // they do not split a range: "[a-f0-9]" becomes "[a-f0-9A-F]".
    std::string class_extra;
    for (std::size_t i = 0; i < p.size(); ++i) {
        char c = p[i];
        // The character after a backslash is copied untouched, since \d and \D differ in meaning.
        if (c == '\\' && i + 1 < p.size()) {
            out += c;
            out += p[++i];
            continue;
        }
        if (in_class) {
            // A bracket right after "[" or "[^" is a literal member, not the end: "[]a]" becomes
            // "[]aA]".
            if (c == ']' && !(out.back() == '[' || (out.back() == '^' && out[out.size() - 2] == '['))) {
                out += class_extra;
                class_extra.clear();
                in_class = false;
                out += c;
                continue;
            }
            if (is_ascii_letter(c)) {
                // A range a-z gains A-Z; a single letter gains its other case.
                if (i + 2 < p.size() && p[i + 1] == '-' && is_ascii_letter(p[i + 2])) {
                    class_extra += other_case(c);
                    class_extra += '-';
                    class_extra += other_case(p[i + 2]);
                    out += p.substr(i, 3);
                    // Two here and one from the loop step over the whole range.
                    i += 2;
                    continue;
                }
                class_extra += other_case(c);
            }
            out += c;
            continue;
        }
        if (c == '[') {
            in_class = true;
            out += c;
            // The negation is copied along with the bracket, so the additions at the class's end
            // are negated too.
            if (i + 1 < p.size() && p[i + 1] == '^') out += p[++i];
            continue;
        }
        if (is_ascii_letter(c)) {
            out += '[';
            out += c;
            out += other_case(c);
            out += ']';
            continue;
        }
        out += c;
    }
    return out;
}

Regex::Regex(std::string_view pattern, Options options) : impl_(std::make_unique<Impl>()) {
    std::string source = options.ascii_caseless ? ascii_caseless_pattern(pattern) : std::string(pattern);
    int error_code = 0;
    PCRE2_SIZE error_offset = 0;
    // The length is passed, so the pattern needs no terminating zero. UTF reads pattern and
    // subject as UTF-8, and UCP gives \d, \w and \b their Unicode meaning.
    impl_->code.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(),
                                    PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &error_code, &error_offset,
                                    nullptr));
    if (!impl_->code) {
        PCRE2_UCHAR buffer[256];
        pcre2_get_error_message(error_code, buffer, sizeof buffer);
        throw std::logic_error("invalid pattern " + source + ": " + reinterpret_cast<char*>(buffer));
    }
    // The result is not checked because JIT is only a speed-up: without it pcre2_match uses the
    // interpreter.
    pcre2_jit_compile(impl_->code.get(), PCRE2_JIT_COMPLETE);
    pcre2_pattern_info(impl_->code.get(), PCRE2_INFO_CAPTURECOUNT, &impl_->group_count);
}

// Must stand where Impl is complete, or unique_ptr could not delete it.
Regex::~Regex() = default;

// The matcher gets the whole subject plus an offset, not a cut string, so \A and \b still see what
// lies before `start`.
std::optional<Regex::Match> Regex::find(std::string_view subject, std::size_t start) const {
    MatchData data(pcre2_match_data_create_from_pattern(impl_->code.get(), nullptr));
    if (!data) throw std::bad_alloc();
    // Compiled to match invalid UTF-8 too (its bad bytes match nothing), so
    // such a subject cannot hide a control character behind a match error.
    int rc = pcre2_match(impl_->code.get(), reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), start, 0,
                         data.get(), nullptr);
    if (rc == PCRE2_ERROR_NOMATCH) return std::nullopt;
    // Any other failure (a resource limit) is no proof of "no match".
    if (rc < 0) throw std::runtime_error("regular expression match failed (" + std::to_string(rc) + ")");
    PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data.get());
    Match m;
    m.begin = ov[0];
    m.end = ov[1];
    // `rc` is one more than the highest group that matched. For "2024:03:01" the date pattern of
    // presentation.cpp has 8 groups and `rc` is 4, so groups 4 to 8 become nullopt; the vector has
    // one entry per group of the pattern either way.
    for (uint32_t g = 1; g <= impl_->group_count; ++g) {
        if (static_cast<int>(g) < rc && ov[2 * g] != PCRE2_UNSET) {
            m.groups.emplace_back(std::string(subject.substr(ov[2 * g], ov[2 * g + 1] - ov[2 * g])));
        } else {
            m.groups.emplace_back(std::nullopt);
        }
    }
    return m;
}

bool Regex::search(std::string_view subject) const { return find(subject).has_value(); }

std::vector<Regex::Match> Regex::find_all(std::string_view subject) const {
    std::vector<Match> out;
    std::size_t pos = 0;
    // The bound is inclusive so that an empty match at the very end is found.
    while (pos <= subject.size()) {
        auto m = find(subject, pos);
        if (!m) break;
        std::size_t next = m->end;
        if (m->end == m->begin) {
            // Step over one whole UTF-8 character after an empty match.
            next = m->end + 1;
            while (next < subject.size() && (static_cast<unsigned char>(subject[next]) & 0xC0) == 0x80) ++next;
        }
        out.push_back(std::move(*m));
        pos = next;
    }
    return out;
}

// Copies the gaps between matches and puts the replacement where each match stood; with no match
// the subject is returned whole.
std::string Regex::replace_all(std::string_view subject, std::string_view replacement) const {
    std::string out;
    std::size_t last = 0;
    for (const auto& m : find_all(subject)) {
        out.append(subject.substr(last, m.begin - last));
        out.append(replacement);
        last = m.end;
    }
    out.append(subject.substr(last));
    return out;
}

}  // namespace skarvelin
