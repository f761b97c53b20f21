/*
 * Answers questions about a picture's metadata by finding its row in the format table from its
 * first bytes and calling that row's functions; bytes that no row knows count as complete and give
 * no findings. PictureFindings gathers the answers over a document's pictures: add once per
 * picture, then append_to for the tags. Rewriting goes through strip_to_rendering instead.
 */
#include "infra/images/picture_metadata.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/registry.hpp"
#include "infra/images/image_stripper.hpp"
#include "infra/images/picture_formats.hpp"

namespace skarvelin {

namespace {

// kind | raw tag
constexpr std::pair<PictureKind, const char*> KIND_NAMES[] = {
    {PictureKind::Location, "Picture:Location"}, {PictureKind::Author, "Picture:Author"},
    {PictureKind::Camera, "Picture:Camera"},     {PictureKind::Dates, "Picture:Dates"},
    {PictureKind::Other, "Picture:Other"},
};

}  // namespace

const char* picture_tag(PictureKind kind) {
    for (const auto& [k, tag] : KIND_NAMES)
        if (k == kind) return tag;
    return "Picture:Other";
}

const char* picture_key(PictureKind kind) {
    const MetadataCapability* cap = registry::lookup(picture_tag(kind));
    // The pointer leads into the registry entry's own string, so it holds only as long as that
    // entry does; an unregistered tag gives an empty string, not null.
    return cap ? cap->key.c_str() : "";
}

bool picture_is_complete(const std::string& bytes) {
    const PictureFormat* format = picture_format(bytes);
    return !format || format->complete(bytes);
}

bool might_be_picture(std::string_view head) { return picture_format(head) != nullptr; }

bool other_picture_with_metadata(const std::string& bytes) {
    const PictureFormat* format = picture_format(bytes);
    return format && format->keeps_more && format->keeps_more(bytes);
}

void PictureFindings::add(const std::string& name, const std::string& bytes) {
    if (other_picture_with_metadata(bytes)) unstripped_.push_back(name);
    for (PictureKind kind : picture_metadata_kinds(bytes)) {
        auto it = std::find_if(found_.begin(), found_.end(), [&](const auto& f) { return f.first == kind; });
        // Inserting can invalidate earlier iterators, so the one insert returns is used from here
        // on.
        if (it == found_.end()) it = found_.insert(found_.end(), {kind, {}});
        it->second.push_back(name);
    }
}

void PictureFindings::append_to(std::vector<std::pair<std::string, std::vector<std::string>>>& tags) const {
    // found_ is in order of first appearance; looping over the kinds outside makes the order
    // fixed, so Dates found before Location still comes out after it.
    for (PictureKind kind : ALL_PICTURE_KINDS)
        for (const auto& [k, names] : found_)
            if (k == kind) tags.emplace_back(picture_tag(kind), names);
    if (!unstripped_.empty()) tags.emplace_back("Picture:Unstripped", unstripped_);
}

std::set<PictureKind> picture_metadata_kinds(const std::string& bytes) {
    std::set<PictureKind> kinds;
    const PictureFormat* format = picture_format(bytes);
    if (format && format->kinds) format->kinds(bytes, kinds);
    return kinds;
}

std::optional<std::string> picture_without_metadata(const std::string& bytes) {
    StrippedPicture stripped = strip_to_rendering(bytes);
    // An unchanged result counts as nothing to clean, the same answer as a picture that could not
    // be rewritten.
    if (!stripped.bytes || *stripped.bytes == bytes) return std::nullopt;
    return stripped.bytes;
}

}  // namespace skarvelin
