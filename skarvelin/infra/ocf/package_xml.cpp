/*
 * Runs the XML scanner and patcher over one part and rethrows their XmlError as
 * ProtectedOrCorruptError; other exceptions pass through unchanged.
 */
#include "infra/ocf/package_xml.hpp"

#include "core/errors.hpp"

namespace skarvelin::ocf {

namespace {

// Call it only from inside a catch block: std::current_exception() then attaches the XML error as
// the cause, and outside one would be null.
[[noreturn]] void refuse(const std::string& part, const xml::XmlError& e) {
    throw ProtectedOrCorruptError("XML inválido no pacote: " + std::string(e.what()) + " (" + part + ")",
                                  std::current_exception());
}

}  // namespace

void scan_part(const std::string& part, const std::string& bytes, const xml::ScanHandlers& handlers) {
    try {
        xml::scan(bytes, handlers);
    } catch (const xml::XmlError& e) {
        refuse(part, e);
    }
}

std::string patch_part(const std::string& part, const std::string& bytes, const xml::EditRule& rule) {
    try {
        return xml::patch(bytes, rule);
    } catch (const xml::XmlError& e) {
        refuse(part, e);
    }
}

}  // namespace skarvelin::ocf
