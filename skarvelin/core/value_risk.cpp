/*
 * Finds values that give away a place in a file system, and e-mail addresses in texts.
 * analyze_value tries the ordered patterns, then a user's folder, then the tag's name, and the
 * kind it returns is what risk_label turns into the text people read. reveals_local_place uses the
 * same patterns for free text, after taking web addresses out. The expressions and the name set
 * are built on first use and then shared unchanged by later calls.
 */
#include "core/value_risk.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <vector>

#include "core/models.hpp"
#include "core/regex.hpp"
#include "core/text.hpp"

namespace skarvelin {

namespace {

// clang-format off
constexpr std::pair<std::string_view, std::string_view> RISK_LABELS[] = {
    {"filesystem_path", "Caminho de arquivo de origem"},
    {"network_share", "Compartilhamento de rede de origem"},
    {"file_url", "Endereço de arquivo de origem"},
    {"cloud_path", "Pasta de nuvem de origem"},
    {"path_tag", "Caminho de arquivo de origem"},
};

// Matched exactly, case included, which is why two spellings of one name can stand side by side.
// The transparent std::less lets a string_view be looked up without a copy.
const std::set<std::string, std::less<>>& path_tag_names() {
    static const std::set<std::string, std::less<>> names = {
        "FilePath",         "FullPath",         "AssetPath",           "Directory",           "SourceURL",
        "AssetsPath",       "FolderPath",       "SourceFile",          "SourcePath",          "WorkingDir",
        "ProjectPath",      "RawFileName",      "DocumentPath",        "ImportedFrom",        "LinkFilePath",
        "OriginalPath",     "ResourcePath",     "TemplatePath",        "HyperlinkBase",       "ProjectFolder",
        "LinkedFilePath",   "SourceFilePath",   "OriginalFileName",    "OriginalFilePath",    "WorkingDirectory",
        "ManifestReference", "DerivedFromFilePath", "IngredientsFilePath", "IngredientsFilepath",
    };
    return names;
}
// clang-format on

constexpr const char* CLOUD_FOLDERS =
    R"((?:Google Drive|GoogleDrive|OneDrive[^/\\]*|Dropbox|iCloud Drive|Mobile Documents|com~apple~CloudDocs|Box Sync|Box))";

struct Pattern {
    // Has to be a key of RISK_LABELS, or the label comes out empty.
    std::string kind;
    std::unique_ptr<Regex> regex;
};

// The order decides where patterns overlap: the first found wins.
const std::vector<Pattern>& patterns() {
    static const std::vector<Pattern> list = [] {
        const Regex::Options caseless{true};
        std::vector<Pattern> p;
        // The lookbehind wants the path to start here: "/home/ana" matches, "site.com/home/ana"
        // does not.
        p.push_back({"filesystem_path",
                     std::make_unique<Regex>(
                         R"((?<![\w.-])/(?:Users|home|Volumes|private/var|var/folders|root|mnt|media)/[^\s"'<>|]+)")});
        p.push_back({"filesystem_path",
                     std::make_unique<Regex>(R"((?<![\w])[A-Za-z]:[\\/](?:[^\\/\s"'<>|]+[\\/])*[^\\/\s"'<>|]*)")});
        p.push_back({"network_share", std::make_unique<Regex>(R"((?<![\w])\\\\[\w.-]+\\[^\s"'<>|]+)")});
        p.push_back({"file_url", std::make_unique<Regex>(R"(\b(?:file|smb|afp|nfs|cifs)://[^\s"'<>|]+)", caseless)});
        // The folder opens the value or follows a separator with no word character before it, and
        // a separator must come after it: "Dropbox/Clientes" matches, "Inbox/a" does not.
        p.push_back({"cloud_path",
                     std::make_unique<Regex>(
                         std::string(R"((?<![\w])(?:[/\\]|^))") + CLOUD_FOLDERS + R"([/\\][^\s"'<>|]*)", caseless)});
        // Any other rooted path, such as "/srv/jobs/a.psd". It asks for a folder and an extension
        // of one to eight characters, so that a lone slash in prose is not taken for a path.
        p.push_back(
            {"filesystem_path",
             std::make_unique<Regex>(R"((?<![\w.:-])/(?:[^/\s"'<>|]+/)+[^/\s"'<>|]+\.[A-Za-z0-9]{1,8}(?![\w/]))")});
        return p;
    }();
    return list;
}

// The name must be closed by a separator: "/home/ana/" matches, "/home/ana" does not. With no
// lookbehind, it also finds the folder inside a web address.
const Regex& user_folder_regex() {
    // Spelled as the systems spell them: "/Home/" on a web site is not a folder of people.
    static const Regex re(R"([/\\](?:Users|home|[Dd]ocuments and [Ss]ettings)[/\\][^/\\\s"'<>|]+[/\\])");
    return re;
}

// "%2F" and friends decoded byte by byte; anything else stays as it was.
std::string percent_decoded(std::string_view value) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // "%2F" gives 2 * 16 + 15 = 47, a slash. A cut "%2" at the end stays as text, and one pass
        // turns "%252F" into "%2F", not into a slash.
        if (value[i] == '%' && i + 2 < value.size() && hex(value[i + 1]) >= 0 && hex(value[i + 2]) >= 0) {
            out += static_cast<char>(hex(value[i + 1]) * 16 + hex(value[i + 2]));
            i += 2;
        } else {
            out += value[i];
        }
    }
    return out;
}

}  // namespace

bool reveals_user_folder(std::string_view value) {
    // Both forms are needed. "/Users/ana%20maria/" matches only as written, since the decoded
    // space breaks the name; "%2FUsers%2Fana%2F" matches only decoded.
    return user_folder_regex().search(value) || user_folder_regex().search(percent_decoded(value));
}

bool reveals_local_place(std::string_view text) {
    // Has to run before web addresses are removed, or a user's folder inside one would be lost.
    if (reveals_user_folder(text)) return true;
    static const Regex web(R"(\b(?:https?|ftp|mailto):[^\s"'<>]*)", Regex::Options{true});
    std::string rest = web.replace_all(text, " ");
    for (const auto& p : patterns())
        if (p.regex->search(rest)) return true;
    return false;
}

std::vector<std::string> email_addresses(std::string_view text) {
    // The domain needs a dot and a final part of two letters or more, so "ana@servidor" is not
    // taken.
    static const Regex re(R"((?<![\w.%+-])[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)*\.[A-Za-z]{2,}(?![\w-]))");
    std::vector<std::string> out;
    for (const auto& m : re.find_all(text)) {
        std::string address(text.substr(m.begin, m.end - m.begin));
        // Compared as written: two spellings that differ in case are both kept.
        if (std::find(out.begin(), out.end(), address) == out.end()) out.push_back(address);
    }
    return out;
}

std::string_view risk_label(std::string_view kind) {
    for (const auto& [k, l] : RISK_LABELS)
        if (k == kind) return l;
    return "";
}

std::string ValueRisk::label() const { return std::string(risk_label(kind)); }

bool is_path_tag(std::string_view raw_tag) { return path_tag_names().count(bare(raw_tag)) > 0; }

std::optional<ValueRisk> analyze_value(std::string_view raw_tag, std::string_view value) {
    for (const auto& p : patterns())
        if (p.regex->search(value)) return ValueRisk{p.kind};
    if (reveals_user_folder(value)) return ValueRisk{"filesystem_path"};
    // The weakest evidence comes last: with a listed tag, even a bare "a.psd" counts, but a blank
    // value does not.
    if (is_path_tag(raw_tag) && !text::is_blank(value)) return ValueRisk{"path_tag"};
    return std::nullopt;
}

}  // namespace skarvelin
