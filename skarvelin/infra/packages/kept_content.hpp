#pragma once

#include "core/models.hpp"
#include "infra/packages/zip_archive.hpp"

namespace skarvelin::packages {

// What a package holds that cleaning keeps because it is content: comments,
// tracked changes and speaker notes, counted, as one raw tag
// "Office:KeptContent" ("2 comentários, 1 alteração controlada"); nothing
// when there are none. Throws ProtectedOrCorruptError for malformed XML.
RawTags kept_content(const zip::Archive& package);

}  // namespace skarvelin::packages
