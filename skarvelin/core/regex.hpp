#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skarvelin {

// A compiled PCRE2 pattern in UTF mode with Unicode properties, so \w, \d, \s
// and \b follow Unicode while bracketed ranges stay literal code points.
// Compile once and share: matching is thread-safe.
class Regex {
public:
    struct Options {
        // Case-insensitive for ASCII letters only: the pattern is rewritten so
        // that no Unicode case folding (U+017F, U+212A) can widen it.
        bool ascii_caseless = false;
    };
    struct Match {
        std::size_t begin = 0;  // byte offsets into the subject
        std::size_t end = 0;
        std::vector<std::optional<std::string>> groups;  // group 1..n
    };

    explicit Regex(std::string_view pattern) : Regex(pattern, Options{}) {}
    Regex(std::string_view pattern, Options options);
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    bool search(std::string_view subject) const;
    std::optional<Match> find(std::string_view subject, std::size_t start = 0) const;
    std::vector<Match> find_all(std::string_view subject) const;
    // Replaces every match with `replacement` taken literally.
    std::string replace_all(std::string_view subject, std::string_view replacement) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Rewrites ASCII letters outside escapes into two-case classes: "file" becomes
// "[fF][iI][lL][eE]", and a class "[NSEW]" gains its lower-case letters.
std::string ascii_caseless_pattern(std::string_view pattern);

}  // namespace skarvelin
