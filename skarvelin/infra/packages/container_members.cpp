#include "infra/packages/container_members.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/analyzer.hpp"
#include "core/display.hpp"
#include "core/errors.hpp"
#include "core/registry.hpp"
#include "core/shown_fields.hpp"
#include "infra/filesystem/durable_file.hpp"
#include "infra/images/picture_metadata.hpp"
#include "infra/platform/os.hpp"

namespace skarvelin {

namespace fs = std::filesystem;

namespace {

// How many containers the current thread is inside while it cleans or reads
// a member: a member's handler may meet members of its own.
thread_local int depth = 0;

struct Deeper {
    Deeper() {
        if (depth >= ContainerMembers::MAX_DEPTH)
            throw ProtectedOrCorruptError("Arquivo incorporado dentro de contêineres demais.");
        ++depth;
    }
    ~Deeper() { --depth; }
    Deeper(const Deeper&) = delete;
    Deeper& operator=(const Deeper&) = delete;
};

// A private folder holding one member, under the name its format is known
// by when it is (ExifTool reads an MP3 further when it is named so), removed
// at the end.
class MemberFile {
public:
    MemberFile(const std::string& name, const std::string& bytes) {
        std::error_code ec;
        folder_ = os::make_private_temp_folder("skarvelin-" + std::to_string(os::process_id()) + "-", ec);
        if (ec) throw FileAccessError("Não foi possível preparar uma pasta de trabalho: " + ec.message());
        path_ = folder_ / name;
        replace_file(path_, bytes);
    }
    MemberFile(Format format, const std::string& bytes) : MemberFile(named(format, "membro"), bytes) {}
    ~MemberFile() {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    MemberFile(const MemberFile&) = delete;
    MemberFile& operator=(const MemberFile&) = delete;
    const Path& path() const { return path_; }
    Path sibling(const std::string& name) const { return folder_ / name; }

    static std::string named(Format format, const std::string& stem) {
        return stem + "." + std::string(format_row(format).extensions.front());
    }

private:
    Path folder_;
    Path path_;
};

// A member's format from the reader's type, unless it is none of the rows'
// or a picture (the containers' picture code strips those from bytes).
std::optional<Format> member_format(const std::optional<std::string>& type) {
    auto format = format_from_exiftool_filetype(type);
    if (format && format_row(*format).writer == Writer::Image) return std::nullopt;
    return format;
}

std::optional<std::string> type_in(const RawTags& raw) {
    for (const auto& [tag, value] : raw)
        if (tag == "File:FileType") return display(value);
    return std::nullopt;
}

// The word for a member's kind in the place a finding names.
std::string_view kind_word(Format format) {
    switch (format_row(format).writer) {
        case Writer::Movie:
            return "vídeo";
        case Writer::Sound:
            return "som";
        default:
            return "documento";
    }
}

template <typename Each>
void each_member(const zip::Archive& package, const ContainerMembers& members, const OwnPart& own, Each each) {
    for (const auto& name : package.names) {
        auto it = package.data.find(name);
        if (it == package.data.end() || it->second.empty() || (own && own(name))) continue;
        if (!ContainerMembers::might_be_member(std::string_view(it->second).substr(0, 64))) continue;
        if (auto format = members.format_of(it->second)) each(name, *format, it->second);
    }
}

}  // namespace

ContainerMembers::ContainerMembers(const MetadataReader& reader, const FormatHandlers& handlers)
    : reader_(reader), handlers_(handlers) {}

bool ContainerMembers::might_be_member(std::string_view head) {
    auto at = [&](std::size_t offset, std::string_view magic) {
        return offset <= head.size() && head.substr(offset).starts_with(magic);
    };
    // ISO media (a brand box, or QuickTime's first boxes), ID3, FLAC, Ogg,
    // RIFF/IFF, PDF and ZIP packages. A bare MPEG frame is left out: any
    // binary part may start with 0xFF.
    return at(4, "ftyp") || at(4, "moov") || at(4, "mdat") || at(4, "wide") || at(0, "ID3") || at(0, "fLaC") ||
           at(0, "OggS") || (at(0, "RIFF") && at(8, "WAVE")) || at(0, "FORM") || at(0, "%PDF-") ||
           at(0, std::string_view("PK\x03\x04", 4));
}

std::optional<Format> ContainerMembers::format_of(const std::string& bytes) const {
    if (might_be_picture(std::string_view(bytes).substr(0, 64))) return std::nullopt;
    // No extension the reader may guess from: the content decides, as for a
    // file on disk whose name says nothing.
    MemberFile file("membro", bytes);
    try {
        return member_format(reader_.file_type(file.path()));
    } catch (const SkarvelinError&) {
        return std::nullopt;
    }
}

std::optional<MemberReading> ContainerMembers::read(const std::string& bytes) const {
    if (might_be_picture(std::string_view(bytes).substr(0, 64))) return std::nullopt;
    Deeper deeper;
    // One reading gives the type and the tags, as for a file on disk.
    MemberFile file("membro", bytes);
    RawTags raw;
    try {
        raw = reader_.read(file.path());
    } catch (const SkarvelinError&) {
        return std::nullopt;  // no file of a kind the reader knows
    }
    auto format = member_format(type_in(raw));
    if (!format) return std::nullopt;
    const FormatHandler& handler = handlers_.of(*format);
    handler.screen(file.path());
    for (auto& tag : handler.inspect(file.path())) raw.push_back(std::move(tag));
    // As the analysis page shows a file: each field once, the GPS position as one place.
    AnalysisResult analysis;
    analysis.file.format = *format;
    analysis.fields = classify(raw, *format);
    MemberReading reading{*format, {}};
    for (const auto& shown : shown_fields(analysis)) {
        const MetadataField& f = shown.field;
        bool kept = registry::SHOWN_ONLY_KEYS().count(f.key) || registry::KEPT_AS_CONTENT_KEYS().count(f.key);
        if (!f.is_privacy_relevant() || !f.policy.removable || kept) continue;
        std::string line = f.label + ": " + shown.value;
        if (std::find(reading.lines.begin(), reading.lines.end(), line) == reading.lines.end())
            reading.lines.push_back(line);
    }
    return reading;
}

std::string ContainerMembers::cleaned(Format format, const std::string& bytes) const {
    Deeper deeper;
    MemberFile file(format, bytes);
    const FormatHandler& handler = handlers_.of(format);
    handler.screen(file.path());
    Path target = file.sibling(MemberFile::named(format, "limpo"));
    if (!handler.strip_into(file.path(), target, format)) {
        fs::copy_file(file.path(), target);
        handler.strip(target, format);
    }
    std::ifstream in(target, std::ios::binary);
    std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) throw FileAccessError("Falha ao ler o arquivo incorporado limpo.");
    return out;
}

RawTags member_findings(const zip::Archive& package, const ContainerMembers& members, const OwnPart& own) {
    RawTags tags;
    std::vector<std::string> unopened;
    for (const auto& name : package.names) {
        auto it = package.data.find(name);
        if (it == package.data.end() || it->second.empty() || (own && own(name))) continue;
        if (!ContainerMembers::might_be_member(std::string_view(it->second).substr(0, 64))) continue;
        try {
            auto reading = members.read(it->second);
            if (!reading) continue;
            // One finding a member, so that each is shown on a line of its own.
            std::string place = std::string(kind_word(reading->format)) + " " + name;
            std::vector<std::string> found;
            for (const auto& line : reading->lines) found.push_back(located(line, place));
            for (auto& tag : text_tags({{"Member:Metadata", found}})) tags.push_back(std::move(tag));
        } catch (const ProtectedOrCorruptError&) {
            unopened.push_back(name);
        }
    }
    // What may be a film or a sound too large to read in memory is not shown
    // to hold nothing: named, the copy partial.
    for (const auto& [name, entry] : package.stored)
        if (!(own && own(name)) && ContainerMembers::might_be_member(entry.head)) unopened.push_back(name);
    for (auto& tag : text_tags({{"Office:UnopenedPackage", unopened}})) tags.push_back(std::move(tag));
    return tags;
}

void clean_members(zip::Archive& package, const ContainerMembers& members, const OwnPart& own) {
    std::vector<std::pair<std::string, std::string>> replaced;
    each_member(package, members, own, [&](const std::string& name, Format format, const std::string& bytes) {
        try {
            replaced.emplace_back(name, members.cleaned(format, bytes));
        } catch (const ProtectedOrCorruptError&) {}
    });
    for (auto& [name, bytes] : replaced) package.data[name] = std::move(bytes);
}

}  // namespace skarvelin
