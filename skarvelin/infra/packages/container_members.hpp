#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/format_handlers.hpp"
#include "core/ports/metadata_reader.hpp"
#include "infra/packages/zip_archive.hpp"

namespace skarvelin {

// The files inside containers (a film or a sound in a deck, a document inside
// an OpenDocument file or a book) go through the one format lookup the
// command line uses and are cleaned by their own family's handler, as mat2
// sends every member of an archive to its own parser. Pictures stay with the
// containers' picture code, which strips them from their bytes, and packages
// of the container's own family with its nested walker.
struct MemberReading {
    Format format;
    std::vector<std::string> lines;
};

class ContainerMembers {
public:
    ContainerMembers(const MetadataReader& reader, const FormatHandlers& handlers);

    // Whether a member's first bytes may be those of a film, a sound, a PDF
    // or a package: only those are held in memory and asked about.
    static bool might_be_member(std::string_view head);

    // The member's format by its content, as a file on disk is detected;
    // nothing for a file of no supported format or a picture.
    std::optional<Format> format_of(const std::string& bytes) const;

    // From one reading of the member: its format and what it holds that
    // its cleaning removes, as "Label: value", each once; nothing for a file
    // of no supported format or a picture. Throws ProtectedOrCorruptError for
    // a member that cannot be read whole, or that lies deeper than MAX_DEPTH
    // containers.
    std::optional<MemberReading> read(const std::string& bytes) const;

    // The member as its own handler cleans it. Throws as `read`.
    std::string cleaned(Format format, const std::string& bytes) const;

    static constexpr int MAX_DEPTH = 3;
    // A member is read and cleaned in memory up to this size; a larger one
    // (a long film in a deck) stays as it is and is named as not opened.
    static constexpr std::uint64_t MAX_IN_MEMORY = 256ull << 20;

private:
    const MetadataReader& reader_;
    const FormatHandlers& handlers_;
};

// The members of a package that a family leaves to the lookup: `own` says
// which entries the family reads itself (its XML, its nested packages).
using OwnPart = std::function<bool(const std::string& name)>;

// Each such member's findings as one "Member:Metadata" tag of its own, every
// value with the member's place ("Autor: Ana Souza (em vídeo
// ppt/media/clip.mp4)"); those that cannot be opened under
// "Office:UnopenedPackage".
RawTags member_findings(const zip::Archive& package, const ContainerMembers& members, const OwnPart& own);

// Replaces each such member by its cleaned copy; one that cannot be opened
// stays as it is (the analysis names it).
void clean_members(zip::Archive& package, const ContainerMembers& members, const OwnPart& own);

}  // namespace skarvelin
