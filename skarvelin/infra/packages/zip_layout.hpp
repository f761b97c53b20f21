#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace skarvelin::zip {

// Reads `size` bytes at `offset`, or fewer at the end of the archive.
using ReadAt = std::function<std::string(std::uint64_t offset, std::size_t size)>;

// Checks, entry by entry, what a reader relies on: every central-directory
// entry has a local header at its offset with the same name, method and
// encryption flag, and (unless sizes follow the data) the same CRC and sizes;
// every entry's data lies inside the archive, before the directory, without
// overlapping another's. Time stamps, versions and extra fields may differ:
// packages edited in place (System.IO.Packaging) carry a newer time in the
// local header, and Office pads local headers with an extra field of its own.
// `names` are the entries as the ZIP library listed them, which must agree.
// Throws InvalidArchive.
void check_layout(const ReadAt& read, std::uint64_t archive_size, const std::vector<std::string>& names);

// How many entries the archive's end record counts. Throws InvalidArchive.
std::uint64_t directory_entries(const ReadAt& read, std::uint64_t archive_size);

}  // namespace skarvelin::zip
