#include "support/documents.hpp"

#include "support/fixtures.hpp"

namespace skarvelin::testing {

std::string xmp_packet(const std::string& body) {
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
           "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
           "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
           "xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n" +
           body + "\n</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

std::string simple_pdf(const std::string& info, const std::string& xmp) {
    std::string catalog = "<< /Type /Catalog /Pages 2 0 R";
    std::vector<std::string> objects;
    if (!xmp.empty()) catalog += " /Metadata 5 0 R";
    catalog += " >>";
    objects.push_back(catalog);
    objects.push_back("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
    objects.push_back("<< " + info + " >>");
    if (!xmp.empty())
        objects.push_back("<< /Type /Metadata /Subtype /XML /Length " + std::to_string(xmp.size()) + " >>\nstream\n" +
                          xmp + "\nendstream");
    return make_pdf(objects, "/Info 4 0 R");
}

}  // namespace skarvelin::testing
