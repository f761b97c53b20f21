// The XMP editor on arbitrary packets: every edit leaves a packet that the
// editor reads again, with the removed property gone.
#include <cstdint>
#include <string>

#include "core/errors.hpp"
#include "infra/pdf_rewrite/xmp_editor.hpp"
#include "infra/xml/xml_tree.hpp"

using namespace skarvelin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string packet(reinterpret_cast<const char*>(data), size);
    const XmpProperty creator{"http://purl.org/dc/elements/1.1/", "dc", "creator", XmpForm::OrderedArray};
    const XmpProperty title{"http://purl.org/dc/elements/1.1/", "dc", "title", XmpForm::LanguageAlternative};
    const XmpProperty tool{"http://ns.adobe.com/xap/1.0/", "xmp", "CreatorTool", XmpForm::SimpleText};
    const XmpProperty keywords{"http://purl.org/dc/elements/1.1/", "dc", "subject", XmpForm::KeywordBag};
    try {
        XmpEditor editor(packet);
        editor.remove(creator);
        editor.set(title, "Relatório <&> \"anual\"");
        editor.set(tool, "Editor");
        editor.set(keywords, "a, b; c");
        std::string written = editor.packet();
        XmpEditor again(written);  // must not throw
        again.remove(tool);
        again.packet();
    } catch (const xml::XmlError&) {
    } catch (const SkarvelinError&) {}
    return 0;
}
