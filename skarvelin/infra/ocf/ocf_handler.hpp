#pragma once

#include "core/ports/format_handler.hpp"
#include "infra/packages/container_members.hpp"
#include "infra/packages/kept_open.hpp"

namespace skarvelin {

// OpenDocument files and EPUB books, ZIP packages that begin with a stored
// "mimetype" entry: rewritten in memory with our own ZIP and XML code, every
// part treated as hostile. Which of the two a file is comes from that entry.
class OcfHandler : public FormatHandler {
public:
    OcfHandler();

    // Removes every key the registry makes removable for the format.
    bool strip_into(const Path& source, const Path& target, Format format) const override;
    // What the metadata reader does not see, as raw tags of the groups
    // "Office", "EPUB" and "Picture".
    RawTags inspect(const Path& path) const override;
    // Every part's attributes and texts but the content's, as for Office.
    std::vector<FoundText> find_texts(const Path& path, const std::vector<std::string>& needles) const override;
    // Reads an OpenDocument file or a book whole, within the packages' limits,
    // for the analysis and the cleaning after it, and refuses a
    // password-protected one (PasswordProtectedError) before anything else
    // reads it; one that does not read has its directory checked as any ZIP
    // file's (ProtectedOrCorruptError, DamagedFileError).
    void screen(const Path& path) const override;

    // Films, sounds and documents inside go through `members` (set once,
    // while the services are wired).
    void use_members(const ContainerMembers& members) { members_ = &members; }

    // A package and which kind it is, as its "mimetype" entry says.
    struct Opened;

private:
    const ContainerMembers* members_ = nullptr;
    packages::KeptOpen<Opened> opened_;
};

}  // namespace skarvelin
