#pragma once

#include "core/models.hpp"

namespace skarvelin {

// True when `destination` exists and is the file `original` names: the same
// resolved path, or the same file reached another way (hard link, another
// letter case on a case-insensitive file system, a bind mount).
bool is_same_file(const Path& destination, const Path& original);

}  // namespace skarvelin
