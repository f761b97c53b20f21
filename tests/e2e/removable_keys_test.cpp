// What the analysis calls removable is what an edit can remove: every key of
// the registry, on every format, through the real adapters.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "container/services.hpp"
#include "core/errors.hpp"
#include "core/registry.hpp"
#include "core/text.hpp"
#include "support/documents.hpp"
#include "support/fixtures.hpp"

namespace skarvelin {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// Tags a picture carries for nearly every removable key of the pictures.
const std::vector<std::string> PICTURE_TAGS = {"-IFD0:Software=Editor 1.0",
                                               "-IFD0:Model=EOS 5",
                                               "-ExifIFD:LensModel=EF 50mm",
                                               "-ExifIFD:OwnerName=Ana Souza",
                                               "-IFD0:Copyright=Ana Souza",
                                               "-XMP-xmpMM:DocumentID=xmp.did:1234",
                                               "-XMP-xmpMM:HistoryAction=saved",
                                               "-XMP-xmp:MetadataDate=2024:01:02 10:00:00",
                                               "-GPS:GPSAltitude=100",
                                               "-GPS:GPSImgDirection=10",
                                               "-ExifIFD:SubSecTimeOriginal=12",
                                               "-IFD0:ModifyDate=2024:01:02 10:00:00",
                                               "-XMP-dc:Title=Título",
                                               "-XMP-dc:Description=Descrição",
                                               "-XMP-dc:Subject=palavra",
                                               "-XMP-xmp:Rating=3",
                                               "-XMP-photoshop:Headline=Manchete",
                                               "-IPTC:City=Recife",
                                               "-IPTC:By-line=Ana Souza"};

// Rewrites the tags in place with the real exiftool, then returns the file's new bytes. The
// picture also stays at `p`, so each call needs a path of its own.
std::string picture(const fs::path& p, const std::string& bytes) {
    testing::write_file(p, bytes);
    std::vector<std::string> args = PICTURE_TAGS;
    for (std::string extra :
         {"-IFD0:Artist=Ana Souza", "-IFD0:Make=Canon", "-ExifIFD:SerialNumber=SN-0042", "-GPS:GPSLatitude=22.9",
          "-GPS:GPSLatitudeRef=S", "-ExifIFD:DateTimeOriginal=2024:01:01 10:00:00", "-PNG:Comment=feita por Ana"})
        args.push_back(extra);
    // Without -overwrite_original exiftool leaves a second file beside the picture. The "--" ends
    // the options, so the path is read as a file name even if it starts with a dash.
    args.insert(args.end(), {"-overwrite_original", "--", p.string()});
    ChildResult r = testing::exiftool(args);
    // A picture that did not get its tags would make the later removals prove nothing, so a failed
    // run stops the test here.
    if (r.status != 0) throw std::runtime_error("exiftool: " + r.err);
    return testing::read_file(p);
}

std::string pdf(const std::string& jpeg) {
    // The document's own packet repeats facts of the Info dictionary below: Ana Souza is author in
    // both, and the creation time 2024-01-01 10:00 stands in both. An edit that clears one place
    // leaves the other behind.
    std::string xmp = testing::xmp_packet(
        "<dc:rights><rdf:Alt><rdf:li xml:lang=\"x-default\">Ana Souza</rdf:li></rdf:Alt></dc:rights>"
        "<xmpMM:DocumentID xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\">uuid:1234</xmpMM:DocumentID>"
        "<xmpMM:InstanceID xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\">uuid:5678</xmpMM:InstanceID>"
        "<xmpMM:History xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\"><rdf:Seq><rdf:li rdf:parseType=\"Resource\" "
        "xmlns:stEvt=\"http://ns.adobe.com/xap/1.0/sType/ResourceEvent#\"><stEvt:action>saved</stEvt:action>"
        "</rdf:li></rdf:Seq></xmpMM:History><xmp:MetadataDate>2024-01-02T10:00:00Z</xmp:MetadataDate>"
        "<xmp:CreateDate>2024-01-01T10:00:00Z</xmp:CreateDate><xmp:ModifyDate>2024-01-02T10:00:00Z</xmp:ModifyDate>"
        "<dc:creator><rdf:Seq><rdf:li>Ana Souza</rdf:li></rdf:Seq></dc:creator>");
    // The page has a packet of its own with another author, Bia Lima, so her name cannot be
    // mistaken for the document's author.
    std::string page_xmp = testing::xmp_packet("<dc:creator><rdf:Seq><rdf:li>Bia Lima</rdf:li></rdf:Seq></dc:creator>");
    // An object's number is its place in this list, counted from 1: the catalog is 1, the page 3,
    // the signature 9, the photo 10 and Info 11. Inserting an object means renumbering the
    // references after it. Stream lengths are taken from the strings, so the packets and the photo
    // can change size freely.
    return testing::make_pdf(
        {
            "<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R /AcroForm << /Fields [8 0 R] /SigFlags 3 >> >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Annots [5 0 R 8 0 R] /Metadata 6 0 R "
            "/PieceInfo << /Editor << /Private (Bia Lima) >> >> /Resources << /XObject << /Fx 7 0 R /Im 10 0 R >> >> "
            ">>",
            "<< /Type /Metadata /Subtype /XML /Length " + std::to_string(xmp.size()) + " >>\nstream\n" + xmp +
                "\nendstream",
            "<< /Type /Annot /Subtype /Text /Rect [0 0 5 5] /T (Ana Souza) /M (D:20240301090000Z) /Contents (ok) >>",
            "<< /Type /Metadata /Subtype /XML /Length " + std::to_string(page_xmp.size()) + " >>\nstream\n" + page_xmp +
                "\nendstream",
            "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /PTEX.FileName (/home/ana/figuras/grafico.pdf) "
            "/Author (Caio Prado) /Length 0 >>\nstream\n\nendstream",
            "<< /Type /Annot /Subtype /Widget /FT /Sig /T (assinatura) /Rect [0 0 5 5] /V 9 0 R >>",
            "<< /Type /Sig /Name (Duda Reis) /Location (Recife) /M (D:20240301090000Z) /Contents <00> >>",
            "<< /Type /XObject /Subtype /Image /Width 16 /Height 8 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
            "/Filter /DCTDecode /Length " +
                std::to_string(jpeg.size()) + " >>\nstream\n" + jpeg + "\nendstream",
            "<< /Author (Ana Souza) /Title (Contrato) /Subject (Assunto) /Keywords (k1) /Creator (Editor) "
            "/Producer (Gerador) /CreationDate (D:20240101100000Z) /ModDate (D:20240102100000Z) >>",
        },
        "/Info 11 0 R");
}

// The core properties shared by the three office documents: `office` hands them to the fixture
// builder, and `rich_docx` puts them in place of the ones its fixture brings.
const std::string RICH_CORE = testing::core_xml(
    "<dc:title>Título</dc:title><dc:subject>Assunto</dc:subject><dc:creator>Ana Souza</dc:creator>"
    "<cp:keywords>k1</cp:keywords><dc:description>Desc</dc:description>"
    "<cp:lastModifiedBy>Bia Lima</cp:lastModifiedBy><cp:revision>7</cp:revision>"
    "<cp:lastPrinted>2024-01-01T00:00:00Z</cp:lastPrinted>"
    "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2024-01-01T00:00:00Z</dcterms:created>"
    "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">2024-01-02T00:00:00Z</dcterms:modified>"
    "<cp:category>Cat</cp:category>");
// The hyperlink base is escaped for C++; the XML holds \\srv\docs, a network path.
const std::string RICH_APP = testing::app_xml(
    "<Template>Normal.dotm</Template><TotalTime>42</TotalTime><Application>Editor</Application>"
    "<Manager>Caio Prado</Manager><Company>ACME</Company><Comments>nota de Ana</Comments>"
    "<HyperlinkBase>\\\\srv\\docs</HyperlinkBase>");

// Each kind keeps its parts under its own folder: "xlsx" gives xl/media/image1.jpeg and "pptx"
// gives ppt/media/image1.jpeg. Another kind falls back to word.
std::string office(const std::string& kind, const std::string& jpeg) {
    std::string folder = kind == "xlsx" ? "xl" : kind == "pptx" ? "ppt" : "word";
    // Beyond the two property parts, the package gets a tagged photo, printer settings and a
    // custom XML item, each holding something personal.
    return testing::make_office(kind, RICH_CORE, RICH_APP,
                                {{folder + "/media/image1.jpeg", jpeg},
                                 {folder + "/printerSettings/printerSettings1.bin", "impressora da Ana"},
                                 {"customXml/item1.xml", "<dados>Ana Souza</dados>"}});
}

// The document of every hidden place, with every property and a photo.
std::string rich_docx(const std::string& jpeg) {
    // Unpacks the fixture and builds it again, since the core properties have to be swapped inside
    // it.
    zip::Archive hidden = zip::read_bytes(testing::docx_with_hidden_data());
    std::vector<std::pair<std::string, std::string>> entries;
    // The core part is replaced where it stands, which keeps the entry order and avoids a second
    // entry of that name. A fixture without this part would end up without RICH_CORE.
    for (const auto& name : hidden.names)
        entries.emplace_back(name, name == "docProps/core.xml" ? RICH_CORE : hidden.data.at(name));
    // These two names are appended unchecked, so the fixture must not bring them itself, or the
    // list would hold them twice.
    entries.emplace_back("docProps/app.xml", RICH_APP);
    entries.emplace_back("word/media/image1.jpeg", jpeg);
    return zip::build(entries);
}

// Analyses one rich file per format, then tries each registry key on it as a separate edit. A key
// the policy calls removable must be gone from the edited file; another key must be refused. At
// the end, the keys that were really there before their removal are counted, so that poor fixtures
// cannot pass.
TEST(Removable, EveryKeyTheAnalysisCallsRemovableIsRemovedByAnEdit) {
    TempDir dir;
    auto services = build_default(testing::dev_exiftool());
    // The tagged photo is both the JPEG case and the picture embedded in the PDF and the office
    // files, so those carry a picture's metadata besides their own.
    std::string jpeg = picture(dir / "base.jpg", testing::tiny_jpeg(16, 8, testing::tiny_icc_profile("Perfil")));
    const std::map<Format, std::string> files = {
        {Format::JPEG, jpeg},
        {Format::PNG, picture(dir / "base.png", testing::tiny_png())},
        {Format::PDF, pdf(jpeg)},
        {Format::DOCX, rich_docx(jpeg)},
        {Format::XLSX, office("xlsx", jpeg)},
        {Format::PPTX, office("pptx", jpeg)},
    };
    for (const auto& [format, bytes] : files) {
        std::string ext = text::to_lower(std::string(label(format)));
        // Each edit reads this file and writes elsewhere, so one key's removal cannot hide the
        // result of the next.
        fs::path original = dir / ("original." + ext);
        testing::write_file(original, bytes);
        // The state before any edit tells a key that was removed from one the file never had.
        AnalysisResult before = services->analyzer->analyze(original);
        std::set<std::string> removed_here;
        for (const auto& cap : registry::REGISTRY()) {
            // A failure inside the loop names the format and the key; without this the same
            // assertion would fail with no hint of which pair it was.
            SCOPED_TRACE(ext + " " + cap.key);
            // An edit request with no value asks for the key to be removed.
            EditRequest removal{cap.key, std::nullopt};
            // The opposite promise: what the policy does not call removable must be refused at
            // validation, with this very exception type. No output is written for such a key.
            if (!registry::policy(cap.key, format).removable) {
                EXPECT_THROW(Editor::validate(format, removal), UnsupportedOperationError);
                continue;
            }
            fs::path output = dir / ("sem_" + cap.key + "." + ext);
            try {
                // The removal is tried even when the file lacks the key: it must still succeed and
                // leave the key absent.
                EditResult r = services->editor->apply(original, {removal}, output);
                EXPECT_EQ(r.after.get(cap.key), nullptr);
                // A key that was missing from the start does not count, since its absence
                // afterwards proves nothing.
                if (before.get(cap.key)) removed_here.insert(cap.key);
            } catch (const std::exception& e) {
                // An exception is noted as a failure of this key alone and the loop goes on, so
                // one run shows the other broken keys too.
                ADD_FAILURE() << e.what();
            }
            // Also runs after a failed edit; removing a file that does not exist is no error here.
            fs::remove(output);
        }
        // The fixtures hold nearly every key they can: the table is not empty words.
        std::size_t removable = registry::removable_keys(format).size();
        // At least 60 % of the removable keys must have been present and removed, compared in
        // integers to avoid fractions. With 30 removable keys, 18 pass (180 >= 180) and 17 fail
        // (170 < 180).
        EXPECT_GE(removed_here.size() * 10, removable * 6) << ext << ": " << removed_here.size() << " of " << removable;
    }
}

}  // namespace
}  // namespace skarvelin
