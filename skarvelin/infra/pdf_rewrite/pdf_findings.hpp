#pragma once

#include <qpdf/QPDF.hh>

#include "core/models.hpp"
#include "infra/packages/container_members.hpp"

namespace skarvelin::pdf {

// What a document keeps beyond its Info and catalog XMP, as raw tags of the
// group "PDF-Doc": annotation authors, object-level metadata, figure
// properties, source file names, signatures, attachments (and, through
// `members` when given, what the attached films, sounds and documents hold),
// the pictures' own metadata, paths and addresses in strings.
RawTags findings(QPDF& pdf, const ContainerMembers* members);

}  // namespace skarvelin::pdf
