// `analyze` end to end with the real ExifTool on fixtures made here.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/documents.hpp"
#include "support/fixtures.hpp"

namespace skarvelin {
namespace {

using testing::run_program;
using testing::TempDir;
namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

// Runs `analyze` on small JPEG, PNG, PDF and DOCX fixtures and checks its two outputs, the JSON
// array and the Portuguese text. A test writes a fixture into the temporary folder, runs ExifTool
// on it first where a JPEG needs tags, and passes the path on. For JSON, analyze_json runs the
// program and parses its stdout, and field then picks an entry by key; tests of the text call
// run_program themselves. googletest builds a new fixture object for each test, so the folder and
// the environment are not shared between them.
struct AnalyzeFixtures : ::testing::Test {
    TempDir dir;
    // Reads dir, so dir must stay declared above it: members are initialised in declaration order.
    // A test may add variables before it runs the program, as the last one does with
    // SKARVELIN_EXIFTOOL.
    std::map<std::string, std::string> env{{"HOME", dir.path().string()}};

    // A non-zero status is recorded with EXPECT because ASSERT returns without a value and cannot
    // stand in a function that returns json. Parsing goes on after such a failure and throws if
    // stdout is not JSON, which fails the test too.
    json analyze_json(const fs::path& file) {
        auto r = run_program({"analyze", "--json", file.string()}, env);
        EXPECT_EQ(r.status, 0) << r.err;
        return json::parse(r.out);
    }
    // Returns the first entry with the key, or null when there is none. A key can occur twice, so
    // a test that cares about the number counts for itself. The pointer leads into the caller's
    // array and lasts as long as that array does.
    static const json* field(const json& fields, const std::string& raw_key) {
        for (const auto& f : fields)
            if (f["key"] == raw_key) return &f;
        return nullptr;
    }
};

TEST_F(AnalyzeFixtures, JpegWithIdentifyingDataLocationAndAPath) {
    fs::path jpg = dir / "foto.jpg";
    testing::write_file(jpg, testing::tiny_jpeg());
    // The coordinates go in unsigned with S and W as references, so the minus signs expected in
    // the text output must come from the references. The description holds a full path, which is
    // why it is expected first in the list, ahead of the author.
    auto w = testing::exiftool(
        {"-IFD0:Artist=Ana Souza", "-IFD0:Make=Canon", "-IFD0:Model=EOS 5D", "-ExifIFD:SerialNumber=0012345",
         "-GPS:GPSLatitude=22.908333", "-GPS:GPSLatitudeRef=S", "-GPS:GPSLongitude=43.196389", "-GPS:GPSLongitudeRef=W",
         "-IFD0:ImageDescription=/home/ana/projetos/capa.psd", "-overwrite_original", "--", jpg.string()});
    ASSERT_EQ(w.status, 0) << w.err;
    json fields = analyze_json(jpg);
    ASSERT_FALSE(fields.empty());
    EXPECT_EQ(fields[0]["key"], "description");
    EXPECT_EQ(fields[0]["category"], "identifying");
    EXPECT_EQ(fields[0]["sensitivity"], "identifying");
    EXPECT_EQ(fields[0]["removable"], true);
    for (const char* key : {"author", "camera_make", "camera_model", "serial_number", "gps_position"})
        EXPECT_NE(field(fields, key), nullptr) << key;
    // Compared as a string: a reader that took the digits for a number would yield 12345 and lose
    // the two leading zeros.
    EXPECT_EQ((*field(fields, "serial_number"))["value"], "0012345");
    EXPECT_EQ((*field(fields, "gps_position"))["category"], "location");
    EXPECT_EQ((*field(fields, "author"))["editable"], false);
    for (const auto& f : fields) {
        EXPECT_EQ(std::string(f["key"]).find("unknown:System:"), std::string::npos);
        EXPECT_EQ(f.size(), 7u);
    }
    auto text = run_program({"analyze", jpg.string()}, env);
    EXPECT_EQ(text.status, 0);
    EXPECT_NE(text.out.find("    Coordenadas decimais: -22.908333, -43.196389\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("[CRÍTICO: caminho de arquivo de origem]"), std::string::npos);
    EXPECT_EQ(text.out.substr(text.out.size() - 2), "\n\n");
}

// What photo agencies write (IPTC and its XMP form) is shown as who and where,
// and a tag nobody listed that holds an e-mail address still counts as a person.
TEST_F(AnalyzeFixtures, PhotoAgencyFieldsAreShownAsWhoAndWhere) {
    fs::path jpg = dir / "agencia.jpg";
    testing::write_file(jpg, testing::tiny_jpeg());
    auto w = testing::exiftool({"-IPTC:By-line=Ana Souza", "-IPTC:City=Recife", "-XMP-photoshop:Country=Brasil",
                                "-XMP-iptcCore:CreatorWorkEmail=ana@empresa.com", "-IPTC:CopyrightNotice=Agência X",
                                "-XMP-dc:Contributor=bia@empresa.com", "-overwrite_original", "--", jpg.string()});
    ASSERT_EQ(w.status, 0) << w.err;
    json fields = analyze_json(jpg);
    struct Case {
        const char* value;
        const char* key;
        const char* category;
    } cases[] = {
        {"Ana Souza", "author", "identifying"},    {"ana@empresa.com", "author", "identifying"},
        {"Recife", "location_name", "location"},   {"Brasil", "location_name", "location"},
        {"Agência X", "copyright", "identifying"}, {"bia@empresa.com", "unknown:XMP-dc:Contributor", "identifying"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Searched by value because author and location_name each stand for two rows here, and
        // field would return the first entry for both. The ASSERT after the loop must come before
        // the checks that dereference the pointer.
        const json* found = nullptr;
        for (const auto& f : fields)
            if (f["value"] == c.value) found = &f;
        ASSERT_NE(found, nullptr);
        EXPECT_EQ((*found)["key"], c.key);
        EXPECT_EQ((*found)["category"], c.category);
    }
}

TEST_F(AnalyzeFixtures, PeopleReadValuesInBrazilianFormMachinesAsRead) {
    fs::path jpg = dir / "foto.jpg";
    testing::write_file(jpg, testing::tiny_jpeg());
    auto w = testing::exiftool({"-GPS:GPSLatitude=22.908333", "-GPS:GPSLatitudeRef=S", "-GPS:GPSLongitude=43.196389",
                                "-GPS:GPSLongitudeRef=W", "-ExifIFD:DateTimeOriginal=2024:03:01 09:00:00",
                                "-XMP-xmp:CreateDate=2024:02:01 10:00:00Z", "-IFD0:YCbCrPositioning=Centered",
                                "-overwrite_original", "--", jpg.string()});
    ASSERT_EQ(w.status, 0) << w.err;
    auto text = run_program({"analyze", jpg.string()}, env);
    ASSERT_EQ(text.status, 0) << text.err;
    for (const char* english : {"deg", "South", "West", "2024:03:01", "Centered", "Baseline DCT", " kB"})
        EXPECT_EQ(text.out.find(english), std::string::npos) << english << "\n" << text.out;
    // 22.908333 is 22° plus 0.908333 × 60 = 54.5 minutes, so 54′30″; 43.196389 gives 43°11′47″ in
    // the same way. West becomes O, for oeste. The XMP date ends in Z and is marked (UTC), while
    // the EXIF date has no zone and gets no mark.
    for (const char* brazilian : {"22°54′30″ S, 43°11′47″ O", "01/03/2024 09:00:00", "01/02/2024 10:00:00 (UTC)",
                                  "Centralizado", "    Coordenadas decimais: -22.908333, -43.196389"})
        EXPECT_NE(text.out.find(brazilian), std::string::npos) << brazilian << "\n" << text.out;
    // The machine output keeps ExifTool's own values.
    auto machine = run_program({"analyze", "--json", jpg.string()}, env);
    // The seconds sign is a double quote, which JSON escapes, so the text to find holds a
    // backslash before it.
    EXPECT_NE(machine.out.find("22 deg 54' 30.00\\\" S"), std::string::npos) << machine.out;
    EXPECT_NE(machine.out.find("2024:03:01 09:00:00"), std::string::npos);
}

TEST_F(AnalyzeFixtures, PngTextChunks) {
    fs::path png = dir / "img.png";
    testing::write_file(
        png, testing::tiny_png(
                 4, 4, {{"Software", "Editor 2"}, {"Title", "Ferias"}, {"Comment", "nota"}, {"Author", "Ana"}}));
    json fields = analyze_json(png);
    EXPECT_NE(field(fields, "creator_tool"), nullptr);
    EXPECT_NE(field(fields, "comment"), nullptr);
    ASSERT_NE(field(fields, "title"), nullptr);
    EXPECT_EQ((*field(fields, "title"))["value"], "Ferias");
    // The registry names no PNG author tag: it shows as an unknown, read-only tag.
    ASSERT_NE(field(fields, "unknown:PNG:Author"), nullptr);
    // An unlisted tag stays technical even when its value is a name. The contributor in the agency
    // test becomes identifying because its value is an e-mail address.
    EXPECT_EQ((*field(fields, "unknown:PNG:Author"))["category"], "technical");
}

TEST_F(AnalyzeFixtures, PdfWithInfoAndXmpAuthor) {
    fs::path pdf = dir / "doc.pdf";
    testing::write_file(pdf, testing::simple_pdf("/Author (Ana Souza) /Title (Contrato)",
                                                 testing::xmp_packet("<dc:creator><rdf:Seq><rdf:li>Ana Souza</rdf:li>"
                                                                     "</rdf:Seq></dc:creator>")));
    json fields = analyze_json(pdf);
    int authors = 0;
    // The comparison yields 0 or 1, so the sum is the number of author entries. The Info
    // dictionary and the XMP packet hold the same name, and both must be listed instead of being
    // merged.
    for (const auto& f : fields) authors += f["key"] == "author";
    EXPECT_EQ(authors, 2);
    EXPECT_EQ((*field(fields, "author"))["editable"], true);
    EXPECT_NE(field(fields, "title"), nullptr);
    EXPECT_NE(field(fields, "page_count"), nullptr);
}

TEST_F(AnalyzeFixtures, DocxCoreAndAppProperties) {
    fs::path docx = dir / "carta.docx";
    testing::write_file(docx, testing::make_office("docx",
                                                   testing::core_xml("<dc:creator>Ana</dc:creator>"
                                                                     "<cp:lastModifiedBy>Bia</cp:lastModifiedBy>"
                                                                     "<dc:title>Carta</dc:title>"),
                                                   testing::app_xml("<Company>ACME</Company>"
                                                                    "<HyperlinkBase>\\\\srv\\share</HyperlinkBase>")));
    json fields = analyze_json(docx);
    for (const char* key : {"author", "last_modified_by", "title", "company", "hyperlink_base"})
        EXPECT_NE(field(fields, key), nullptr) << key;
    EXPECT_EQ(fields[0]["key"], "hyperlink_base");
    EXPECT_EQ(fields[0]["category"], "identifying");
}

TEST_F(AnalyzeFixtures, FormatComesFromTheContent) {
    fs::path disguised = dir / "foto.pdf";
    testing::write_file(disguised, testing::tiny_jpeg());
    auto r = run_program({"analyze", disguised.string()}, env);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Formato: JPEG · "), std::string::npos);
}

TEST_F(AnalyzeFixtures, NoShownFieldsPrintsAnEmptyArray) {
    // A JPEG reports technical fields; a stand-in reader that reports only
    // hidden tags proves the empty form.
    fs::path script = dir / "exiftool";
    // The script answers a request containing -FileType with PNG and other requests with just
    // System:FileName, a tag that is not shown. The type comes from this answer, so the input file
    // can hold a single letter.
    testing::write_file(script,
                        testing::stand_in_exiftool(
                            "if (grep { $_ eq '-FileType' } @ARGV) { print '[{\"SourceFile\":\"x\",\"FileType\":"
                            "\"PNG\"}]'; } else { print '[{\"SourceFile\":\"x\",\"System:FileName\":\"x\"}]'; }"));
    fs::path png = dir / "a.png";
    testing::write_file(png, "x");
    env["SKARVELIN_EXIFTOOL"] = script.string();
    auto r = run_program({"analyze", "--json", png.string()}, env);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "[]\n");
}

}  // namespace
}  // namespace skarvelin
