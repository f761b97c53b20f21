#include "core/value_risk.hpp"

#include "core/models.hpp"

#include <array>
#include <memory>
#include <set>
#include <vector>

#include "core/regex.hpp"
#include "core/text.hpp"

namespace skarvelin {

namespace {

constexpr std::pair<std::string_view, std::string_view> RISK_LABELS[] = {
    {"filesystem_path", "Caminho de arquivo de origem"},
    {"network_share", "Compartilhamento de rede de origem"},
    {"file_url", "Endereço de arquivo de origem"},
    {"cloud_path", "Pasta de nuvem de origem"},
    {"path_tag", "Caminho de arquivo de origem"},
};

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

constexpr const char* CLOUD_FOLDERS =
    R"((?:Google Drive|GoogleDrive|OneDrive[^/\\]*|Dropbox|iCloud Drive|Mobile Documents|com~apple~CloudDocs|Box Sync|Box))";

struct Pattern {
    std::string kind;
    std::unique_ptr<Regex> regex;
};

// The order decides where patterns overlap: the first found wins.
const std::vector<Pattern>& patterns() {
    static const std::vector<Pattern> list = [] {
        const Regex::Options caseless{true};
        std::vector<Pattern> p;
        p.push_back({"filesystem_path",
                     std::make_unique<Regex>(
                         R"((?<![\w.-])/(?:Users|home|Volumes|private/var|var/folders|root|mnt|media)/[^\s"'<>|]+)")});
        p.push_back({"filesystem_path",
                     std::make_unique<Regex>(R"((?<![\w])[A-Za-z]:[\\/](?:[^\\/\s"'<>|]+[\\/])*[^\\/\s"'<>|]*)")});
        p.push_back({"network_share", std::make_unique<Regex>(R"((?<![\w])\\\\[\w.-]+\\[^\s"'<>|]+)")});
        p.push_back(
            {"file_url", std::make_unique<Regex>(R"(\b(?:file|smb|afp|nfs|cifs)://[^\s"'<>|]+)", caseless)});
        p.push_back({"cloud_path", std::make_unique<Regex>(std::string(R"((?<![\w])(?:[/\\]|^))") + CLOUD_FOLDERS +
                                                               R"([/\\][^\s"'<>|]*)",
                                                           caseless)});
        p.push_back({"filesystem_path",
                     std::make_unique<Regex>(
                         R"((?<![\w.:-])/(?:[^/\s"'<>|]+/)+[^/\s"'<>|]+\.[A-Za-z0-9]{1,8}(?![\w/]))")});
        return p;
    }();
    return list;
}

}  // namespace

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
    if (is_path_tag(raw_tag) && !text::is_blank(value)) return ValueRisk{"path_tag"};
    return std::nullopt;
}

}  // namespace skarvelin
