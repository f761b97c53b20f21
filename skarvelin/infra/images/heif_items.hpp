#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// HEIF and AVIF pictures: ISO boxes whose metadata box lists items (each
// image of a burst, a depth map, a thumbnail) and keeps EXIF and XMP as items
// of their own beside them, each image linked to its own by a "cdsc"
// reference. Phones write one of each for every image.
namespace skarvelin::heif {

// A file type box naming a HEIF or AVIF brand (a film's is not one).
bool is_heif(std::string_view bytes);

// The EXIF items' TIFF data and the XMP items' text, of every image; nothing
// for a file whose boxes cannot be read.
struct MetadataItems {
    std::vector<std::string> exif;  // each from its TIFF header on
    std::vector<std::string> xmp;
};
std::optional<MetadataItems> metadata_items(std::string_view file);

// The file without any EXIF or XMP item, every image item, property and
// pixel byte kept where it was: the items leave the item list, the location
// list, the references and the property associations of the metadata box,
// which is followed by a free box of the bytes it lost, so that no offset in
// the file moves; their data is overwritten with zeros. Nothing when a box
// runs past its parent or the file, or an item's data lies outside it.
std::optional<std::string> without_metadata(std::string_view file);

}  // namespace skarvelin::heif
