#pragma once

#include <qpdf/QPDF.hh>

#include <functional>

#include "infra/packages/container_members.hpp"

namespace skarvelin::pdf {

// Removes from the objects of the document what the wanted keys name; a
// whole cleaning (`document`) also drops the information dictionary and the
// document's XMP packet.
void strip_objects(QPDF& pdf, const std::function<bool(const char*)>& wanted, bool document,
                   const ContainerMembers* members);

}  // namespace skarvelin::pdf
