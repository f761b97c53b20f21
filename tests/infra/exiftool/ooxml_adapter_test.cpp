#include "infra/ooxml/ooxml_adapter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/errors.hpp"
#include "core/registry.hpp"
#include "core/text.hpp"
#include "infra/exiftool/exiftool_adapter.hpp"
#include "infra/ooxml/ooxml_deep.hpp"
#include "infra/packages/zip_archive.hpp"
#include "infra/xml/xml_tree.hpp"
#include "support/documents.hpp"
#include "support/failure.hpp"
#include "support/fixtures.hpp"

namespace skarvelin {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

const std::string ALL_CORE = testing::core_xml(
    "<dc:title>Título</dc:title><dc:subject>Assunto</dc:subject><dc:creator>Ana</dc:creator>"
    "<cp:keywords>k1</cp:keywords><dc:description>Desc</dc:description><cp:lastModifiedBy>Bia</cp:lastModifiedBy>"
    "<cp:revision>7</cp:revision><cp:lastPrinted>2024-01-01T00:00:00Z</cp:lastPrinted>"
    "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2024-01-01T00:00:00Z</dcterms:created>"
    "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">2024-01-02T00:00:00Z</dcterms:modified>"
    "<cp:category>Cat</cp:category><cp:contentStatus>Rascunho</cp:contentStatus><dc:language>pt-BR</dc:language>");
const std::string ALL_APP = testing::app_xml(
    "<Template>Normal.dotm</Template><TotalTime>42</TotalTime><Pages>1</Pages><Application>Editor</Application>"
    "<Manager>Caio</Manager><Company>ACME</Company><HyperlinkBase>\\\\srv\\docs</HyperlinkBase>");
const std::string CUSTOM_XML =
    "<?xml version=\"1.0\"?><Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "custom-properties\" xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
    "<property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"2\" name=\"Cliente\"><vt:lpwstr>Segredo"
    "</vt:lpwstr></property></Properties>";

const std::vector<std::string> PROPERTY_TAGS = {
    "XMP-dc:Title",       "XMP-dc:Subject",     "XMP-dc:Creator",    "XMP-dc:Description", "XML:Keywords",
    "XML:LastModifiedBy", "XML:RevisionNumber", "XML:LastPrinted",   "XML:CreateDate",     "XML:ModifyDate",
    "XML:Category",       "XML:ContentStatus",  "XML:Template",      "XML:TotalEditTime",  "XML:Application",
    "XML:Manager",        "XML:Company",        "XML:HyperlinkBase", "XML:Cliente",        "File:PreviewImage"};

class Ooxml : public ::testing::Test {
protected:
    TempDir dir;
    OoxmlAdapter adapter;

    fs::path package(const std::string& kind, const std::string& core = ALL_CORE, const std::string& app = ALL_APP,
                     std::vector<std::pair<std::string, std::string>> extra = {}) {
        fs::path p = dir / ("doc." + kind);
        testing::write_file(p, testing::make_office(kind, core, app, extra));
        return p;
    }
    // Removes the keys' properties as an edit does.
    void remove(const fs::path& p, const std::vector<std::string>& keys) {
        FieldWrites removals;
        for (const auto& key : keys) removals.emplace_back(key, std::nullopt);
        adapter.write(p, removals);
    }
    // The document properties the package holds, by key, as written in its
    // property parts (the first element of each).
    std::map<std::string, std::string> props(const fs::path& p) {
        zip::Archive archive = zip::read(p);
        std::map<std::string, std::string> out;
        for (const auto& [key, element] : KEY_TO_ELEMENT()) {
            auto part = archive.data.find(element.part);
            if (part == archive.data.end()) continue;
            xml::Document doc = xml::parse(part->second);
            for (const auto& child : doc.root->children)
                if (child->name == xml::QName{element.ns, element.local}) {
                    std::string value = text::trim(child->text);
                    if (!value.empty()) out.emplace(key, value);
                    break;
                }
        }
        return out;
    }
};

TEST_F(Ooxml, SanitizeRemovesEveryPropertyCustomPartAndThumbnail) {
    ExifToolAdapter exiftool(testing::dev_exiftool());
    const std::set<std::string> keys = {
        "author",          "creator_tool",   "last_modified_by", "company",     "manager",      "comment",
        "template",        "hyperlink_base", "create_date",      "modify_date", "last_printed", "revision",
        "total_edit_time", "title",          "subject",          "description", "keywords",     "category"};
    // A media part large enough to be copied from the file, not held in memory.
    std::string video(300 * 1024, '\0');
    for (std::size_t i = 0; i < video.size(); ++i) video[i] = static_cast<char>((i * 2654435761u) >> 13);
    for (const char* kind : {"docx", "xlsx", "pptx"}) {
        SCOPED_TRACE(kind);
        fs::path p = package(kind, ALL_CORE, ALL_APP,
                             {{"docProps/custom.xml", CUSTOM_XML},
                              {"docProps/thumbnail.jpeg", testing::tiny_jpeg()},
                              {"word/media/image1.png", testing::tiny_png()},
                              {"word/media/video1.mp4", video}});
        zip::Archive before = zip::read(p);
        RawTags tags_before = exiftool.read(p);
        for (const char* tag : {"XMP-dc:Creator", "XML:Company", "XML:Cliente", "File:PreviewImage"})
            ASSERT_TRUE(testing::find_tag(tags_before, tag)) << tag;

        adapter.strip(p, *format_from_extension(std::string(".") + kind));

        RawTags after = exiftool.read(p);
        for (const auto& tag : PROPERTY_TAGS) EXPECT_FALSE(testing::find_tag(after, tag)) << tag;
        // Rebuilt from an allow-list: the language goes with the rest.
        EXPECT_FALSE(testing::find_tag(after, "XMP-dc:Language"));
        EXPECT_EQ(exiftool.file_type(p), text::to_upper(kind));
        ChildResult check = run_child({"unzip", "-tq", p.string()}, {}, 60);
        EXPECT_EQ(check.status, 0) << check.out;

        zip::Archive rewritten = zip::read(p);
        std::vector<std::string> expected_order;
        for (const auto& name : before.names)
            if (name != "docProps/custom.xml" && name != "docProps/thumbnail.jpeg") expected_order.push_back(name);
        EXPECT_EQ(rewritten.names, expected_order);
        for (const auto& name : rewritten.names) {
            if (name != CONTENT_TYPES && name != ROOT_RELS && name != CORE && name != APP) {
                EXPECT_EQ(rewritten.data[name], before.data[name]) << name;
            }
        }
        const std::string& types = rewritten.data[CONTENT_TYPES];
        EXPECT_EQ(types.rfind("<?xml version='1.0' encoding='UTF-8'?>\n<ns0:Types xmlns:ns0=", 0), 0u) << types;
        EXPECT_EQ(types.find("custom.xml"), std::string::npos);
        EXPECT_EQ(rewritten.data[ROOT_RELS].find("custom.xml"), std::string::npos);
        EXPECT_EQ(rewritten.data[ROOT_RELS].find("thumbnail"), std::string::npos);
        EXPECT_NE(rewritten.data[ROOT_RELS].find("officeDocument"), std::string::npos);
    }
}

TEST_F(Ooxml, CorePartIsRewrittenInTheFixedForm) {
    fs::path p =
        package("docx",
                "<?xml version=\"1.0\"?><!-- nota --><?proc x?><cp:coreProperties xmlns:cp=\"" + std::string(CP_NS) +
                    "\" xmlns:dc=\"" + DC_NS + "\" xmlns:dcterms=\"" + DCTERMS_NS +
                    "\" xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"" + XSI_NS +
                    "\">\n  <dc:creator>Ana</dc:creator>\n  <dc:creator>Outra</dc:creator>\n"
                    "  <cp:category>C</cp:category>\n  <cp:contentStatus>S</cp:contentStatus>\n"
                    "  <dc:language a=\"x&quot;y&#10;\">pt &amp; &lt;br&gt;</dc:language>\n  <dc:identifier/>\n"
                    "</cp:coreProperties>",
                "");
    remove(p, {"author", "category"});
    EXPECT_EQ(zip::read(p).data[CORE],
              "<?xml version='1.0' encoding='UTF-8'?>\n<cp:coreProperties xmlns:cp=\"" + std::string(CP_NS) +
                  "\" xmlns:dc=\"" + DC_NS +
                  "\">\n  "
                  "<dc:language a=\"x&quot;y&#10;\">pt &amp; &lt;br&gt;</dc:language>\n  <dc:identifier />\n"
                  "</cp:coreProperties>");
}

TEST_F(Ooxml, AWholeCleaningRebuildsThePropertyPartsFromWhatIsKept) {
    // A name hidden one level deeper, a foreign namespace, a processing
    // instruction: none of it is a property the cleaner knows.
    std::string core = "<?xml version=\"1.0\"?><?mso-application progid=\"Word\"?><cp:coreProperties xmlns:cp=\"" +
                       std::string(CP_NS) + "\" xmlns:dc=\"" + DC_NS +
                       "\" xmlns:x=\"urn:outro\" x:dono=\"Ana Souza\">" +
                       "<dc:language>pt-BR<dc:creator>Nome Sobrenome</dc:creator></dc:language>" +
                       "<x:revisor>Bia Lima</x:revisor></cp:coreProperties>";
    std::string app = testing::app_xml(
        "<Pages>3</Pages><Words>120<x:n xmlns:x=\"urn:outro\">Caio</x:n></Words>"
        "<Company>ACME</Company><TitlesOfParts><vt:vector size=\"1\" baseType=\"lpstr\">"
        "<vt:lpstr>Plano secreto</vt:lpstr></vt:vector></TitlesOfParts>"
        "<Application>Microsoft Office Word</Application><DocSecurity>2</DocSecurity>"
        "<Outro xmlns=\"urn:outro\">Duda</Outro>");
    fs::path p = package("docx", core, app);
    adapter.strip(p, Format::DOCX);
    zip::Archive cleaned = zip::read(p);
    EXPECT_EQ(cleaned.data[CORE],
              "<?xml version='1.0' encoding='UTF-8'?>\n<cp:coreProperties xmlns:cp=\"" + std::string(CP_NS) + "\" />");
    const std::string& props = cleaned.data[APP];
    for (const char* gone : {"Nome Sobrenome", "Ana Souza", "Bia Lima", "Caio", "ACME", "Plano secreto", "Microsoft",
                             "Duda", "mso-application"})
        EXPECT_EQ((cleaned.data[CORE] + props).find(gone), std::string::npos) << gone;
    for (const char* kept : {"<Pages>3</Pages>", "<Words>120</Words>", "<DocSecurity>2</DocSecurity>"})
        EXPECT_NE(props.find(kept), std::string::npos) << kept << "\n" << props;
}

TEST_F(Ooxml, WriteSetsTheFirstRemovesTheRestAndAppends) {
    fs::path p = package("docx", testing::core_xml("<dc:creator>Ana</dc:creator><dc:creator>Outra</dc:creator>"),
                         testing::app_xml("<Company>ACME</Company>"));
    adapter.write(p, {{"author", "Bia"}, {"manager", "Caio"}, {"company", std::nullopt}, {"title", "Novo"}});
    EXPECT_EQ(props(p),
              (std::map<std::string, std::string>{{"author", "Bia"}, {"manager", "Caio"}, {"title", "Novo"}}));
    std::string app = zip::read(p).data[APP];
    EXPECT_NE(app.find("<Manager>Caio</Manager></Properties>"), std::string::npos) << app;
    EXPECT_EQ(app.rfind("<?xml version='1.0' encoding='UTF-8'?>\n<Properties xmlns=\"" + std::string(EP_NS) + "\"", 0),
              0u)
        << app;
    EXPECT_EQ(zip::read(p).data[CORE].find("Outra"), std::string::npos);
}

TEST_F(Ooxml, WriteRefusals) {
    fs::path p = package("docx", testing::core_xml("<dc:creator>Ana</dc:creator>"), "");
    std::string before = testing::read_file(p);
    EXPECT_EQ(testing::failure_of<ProtectedOrCorruptError>([&] {
                  adapter.write(p, {{"title", "x"}, {"company", "ACME"}});
              }),
              "Pacote sem docProps/app.xml.");
    EXPECT_EQ(testing::failure_of<UnsupportedOperationError>([&] {
                  adapter.write(p, {{"comment", "x"}});
              }),
              "Campo não editável via OOXML: comment");
    EXPECT_EQ(testing::read_file(p), before);
}

TEST_F(Ooxml, WrittenArchiveHeaders) {
    fs::path p = package("docx", testing::core_xml("<dc:creator>Ana</dc:creator>"), "",
                         {{"mimetype", "application/x"}, {"word/ação.xml", "<a/>"}});
    remove(p, {"author"});
    std::string b = testing::read_file(p);
    auto u16 = [&](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
    };
    auto u32 = [&](std::size_t at) { return u16(at) | (u16(at + 2) << 16); };
    std::size_t eocd = b.rfind(std::string("PK\x05\x06", 4));
    ASSERT_NE(eocd, std::string::npos);
    EXPECT_EQ(eocd + 22, b.size());  // no archive comment
    unsigned entries = u16(eocd + 10);
    std::size_t cd = u32(eocd + 16);
    std::vector<std::string> names;
    for (unsigned i = 0; i < entries; ++i) {
        ASSERT_EQ(u32(cd), 0x02014b50u);
        std::string name = b.substr(cd + 46, u16(cd + 28));
        SCOPED_TRACE(name);
        names.push_back(name);
        bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        EXPECT_EQ(u16(cd + 4), (3u << 8) | 20u);  // made by: Unix, 2.0
        EXPECT_EQ(u16(cd + 6), 20u);
        EXPECT_EQ(u16(cd + 8), ascii ? 0u : 0x0800u);
        EXPECT_EQ(u16(cd + 10), name == "mimetype" ? 0u : 8u);
        EXPECT_EQ(u16(cd + 12), 0u);       // time 00:00:00
        EXPECT_EQ(u16(cd + 14), 0x0021u);  // date 1980-01-01
        EXPECT_EQ(u16(cd + 30), 0u);       // extra
        EXPECT_EQ(u16(cd + 32), 0u);       // comment
        EXPECT_EQ(u16(cd + 36), 0u);       // internal attributes
        EXPECT_EQ(u32(cd + 38), 0600u << 16);
        std::size_t local = u32(cd + 42);
        ASSERT_EQ(u32(local), 0x04034b50u);
        EXPECT_EQ(u16(local + 4), 20u);
        EXPECT_EQ(u16(local + 6), u16(cd + 8));    // no data descriptor bit either
        EXPECT_EQ(u32(local + 14), u32(cd + 16));  // CRC in the local header
        EXPECT_EQ(u32(local + 18), u32(cd + 20));
        EXPECT_EQ(u32(local + 22), u32(cd + 24));
        EXPECT_EQ(u16(local + 28), 0u);
        cd += 46 + name.size();
    }
    EXPECT_EQ(names.front(), CONTENT_TYPES);
    EXPECT_NE(std::find(names.begin(), names.end(), "word/ação.xml"), names.end());
}

TEST_F(Ooxml, HostileNamesAreRefusedBeforeReading) {
    struct Case {
        std::string name;
        bool refused;
    } cases[] = {{"/etc/x", true},    {"../x", true},       {"a/../x", true},   {"a/..", true},
                 {"..\\x", true},     {"a\\..\\x", true},   {"\\etc\\x", true}, {"..", true},
                 {"a\\b.xml", false}, {"a..b/c..d", false}, {"a/.../b", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path p = package("docx", testing::core_xml("<dc:creator>Ana</dc:creator>"), "", {{c.name, "x"}});
        std::string before = testing::read_file(p);
        std::string message = testing::failure_of<ProtectedOrCorruptError>([&] { adapter.strip(p, Format::DOCX); });
        if (c.refused) {
            EXPECT_EQ(message, "Entrada de ZIP suspeita: " + c.name);
            EXPECT_EQ(testing::read_file(p), before);
        } else {
            EXPECT_EQ(message, "<no error>");
        }
    }
}

// Some tools write Windows' separator and a lower-case content types part;
// Office opens such packages, and the copy has the names Office writes.
TEST_F(Ooxml, WindowsSeparatorsAndALowerCaseContentTypesPartAreRead) {
    fs::path p = package("docx", testing::core_xml("<dc:creator>Ana Souza</dc:creator>"), "");
    zip::Archive original = zip::read(p);
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& name : original.names) {
        std::string renamed = name == CONTENT_TYPES ? "[content_types].xml" : name;
        std::replace(renamed.begin(), renamed.end(), '/', '\\');
        entries.emplace_back(renamed, original.data.at(name));
    }
    testing::write_file(p, zip::build(entries));
    adapter.strip(p, Format::DOCX);
    zip::Archive copy = zip::read(p);
    EXPECT_EQ(copy.names.front(), CONTENT_TYPES);
    EXPECT_TRUE(copy.has("docProps/core.xml"));
    EXPECT_EQ(testing::read_file(p).find("Ana Souza"), std::string::npos);
    // Two entries that are one name once read are refused.
    testing::write_file(p, zip::build({{CONTENT_TYPES, "<Types/>"}, {"a/b.xml", "<a/>"}, {"a\\b.xml", "<b/>"}}));
    EXPECT_EQ(testing::failure_of<ProtectedOrCorruptError>([&] { adapter.strip(p, Format::DOCX); }),
              "Entrada de ZIP suspeita: a\\b.xml");
}

TEST_F(Ooxml, HostilePackagesEndInTheirErrors) {
    auto with_core = [&](const std::string& core) { return package("docx", core, ""); };
    struct Case {
        std::string label;
        fs::path path;
        std::string message;
    };
    std::string big_zeros(16 << 20, '\0');
    std::string bomb = zip::build({{CONTENT_TYPES, "<Types/>"}, {"bomba.bin", big_zeros}});
    std::string lying = zip::build({{CONTENT_TYPES, "<Types/>"}, {"a.xml", "<a/>"}});
    // Declare 4 GB for the second entry in both headers.
    std::size_t second_local = lying.find(std::string("PK\x03\x04", 4), 4);
    std::size_t second_central = lying.rfind(std::string("PK\x01\x02", 4));
    for (std::size_t at : {second_local + 22, second_central + 24})
        lying.replace(at, 4, std::string("\xF0\xFF\xFF\xFF", 4));
    std::string whole = testing::make_office("docx", testing::core_xml(""), "");

    std::vector<Case> cases = {
        {"no content types", dir / "sem_tipos.docx", "Pacote Office sem [Content_Types].xml."},
        {"malformed", with_core("<cp:coreProperties"), "XML inválido no pacote: "},
        {"external entity", dir / "externa.docx", "XML inválido no pacote: "},
        {"entity bomb", dir / "risos.docx", "XML inválido no pacote: "},
        {"zip bomb", dir / "bomba.docx", "Pacote grande demais para ser aberto com segurança."},
        {"lying size", dir / "mentira.docx", "Pacote grande demais para ser aberto com segurança."},
        {"truncated", dir / "cortado.docx", "O arquivo não é um pacote válido."},
        {"not a zip", dir / "texto.docx", "O arquivo não é um pacote válido."},
        {"deep nesting", dir / "fundo.docx", "XML inválido no pacote: elementos aninhados além de 1024 níveis"},
    };
    testing::write_file(cases[0].path, testing::make_zip({{"word/document.xml", "<a/>"}}));
    testing::write_file(
        cases[2].path,
        testing::make_office("docx",
                             "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
                             "<cp:coreProperties xmlns:cp=\"" +
                                 std::string(CP_NS) + "\">&e;</cp:coreProperties>",
                             ""));
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">";
    for (char c = 'b'; c <= 'k'; ++c) laughs += std::string("<!ENTITY ") + c + " \"" + std::string(10, '&') + "\">";
    for (char c = 'b'; c <= 'k'; ++c) {
        std::string refs;
        for (int i = 0; i < 10; ++i) refs += std::string("&") + static_cast<char>(c - 1) + ";";
        laughs.replace(laughs.find(std::string("<!ENTITY ") + c + " \"") + 11, 10, refs);
    }
    laughs += "]><cp:coreProperties xmlns:cp=\"" + std::string(CP_NS) + "\">&k;</cp:coreProperties>";
    testing::write_file(cases[3].path, testing::make_office("docx", laughs, ""));
    testing::write_file(cases[4].path, bomb);
    testing::write_file(cases[5].path, lying);
    testing::write_file(cases[6].path, whole.substr(0, whole.size() / 2));
    testing::write_file(cases[7].path, "isto não é um zip");
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    for (int i = 0; i < 100000; ++i) deep += "</a>";
    testing::write_file(cases[8].path, testing::make_office("docx", deep, ""));

    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::string before = testing::read_file(c.path);
        std::string message =
            testing::failure_of<ProtectedOrCorruptError>([&] { adapter.strip(c.path, Format::DOCX); });
        EXPECT_EQ(message.substr(0, c.message.size()), c.message) << message;
        EXPECT_EQ(testing::read_file(c.path), before);
        EXPECT_EQ(testing::working_files(dir.path()), std::vector<std::string>{});
    }
}

TEST_F(Ooxml, PartsInTheirDeclaredEncodingAreRead) {
    std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><cp:coreProperties xmlns:cp=\"" +
                         std::string(CP_NS) + "\" xmlns:dc=\"" + std::string(DC_NS) +
                         "\"><dc:creator>Jos\xe9</dc:creator><dc:title>Relat\xf3rio</dc:title></cp:coreProperties>";
    fs::path p = package("docx", latin1, "");
    EXPECT_EQ(props(p).at("title"), "Relatório");
    remove(p, {"author"});
    EXPECT_EQ(props(p).count("author"), 0u);
    EXPECT_EQ(props(p).at("title"), "Relatório");
}

TEST_F(Ooxml, CommentsOfTheExtendedPropertiesAreRemoved) {
    fs::path p = package("docx", testing::core_xml(""), testing::app_xml("<Comments>Revisar com Ana</Comments>"));
    ExifToolAdapter exiftool{testing::dev_exiftool()};
    ASSERT_TRUE(testing::find_tag(exiftool.read(p), "XML:Comments"));
    remove(p, {"comment"});
    EXPECT_FALSE(testing::find_tag(exiftool.read(p), "XML:Comments"));
}

TEST_F(Ooxml, RewritesKeepThePermissionBits) {
    fs::path p = package("xlsx");
    fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write);
    adapter.strip(p, Format::XLSX);
    EXPECT_EQ(fs::status(p).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    adapter.write(p, {{"title", "Novo"}});
    EXPECT_EQ(fs::status(p).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

// The analysis's reading is handed to the cleaning only while the file is
// the one it read.
TEST_F(Ooxml, APackageChangedAfterItsAnalysisIsReadAgain) {
    fs::path p = package("docx", ALL_CORE, ALL_APP, {{"word/document.xml", "<document>primeira</document>"}});
    adapter.screen(p);
    adapter.inspect(p);
    testing::write_file(
        dir / "nova.docx",
        testing::make_office("docx", ALL_CORE, ALL_APP, {{"word/document.xml", "<document>segunda</document>"}}));
    fs::rename(dir / "nova.docx", p);
    adapter.strip_into(p, dir / "limpo.docx", Format::DOCX);
    EXPECT_NE(zip::read(dir / "limpo.docx").data.at("word/document.xml").find("segunda"), std::string::npos);
    // Unchanged, it is read once and cleaned as it was read.
    adapter.inspect(p);
    adapter.strip_into(p, dir / "de-novo.docx", Format::DOCX);
    EXPECT_EQ(testing::read_file(dir / "de-novo.docx"), testing::read_file(dir / "limpo.docx"));
}

TEST_F(Ooxml, ScreeningReadsOnlyTheDirectoryOfAnArchive) {
    zip::Limits small;
    small.max_entries = 3;
    small.max_total_declared = 100;
    struct Case {
        const char* name;
        std::string bytes;
        enum { Passes, TooLarge, Damaged } outcome;
    };
    std::string whole = zip::build({{"a", "x"}, {"b", "y"}});
    const Case cases[] = {
        {"foto.jpg", testing::tiny_jpeg(), Case::Passes},
        {"dois.docx", whole, Case::Passes},
        {"quatro.docx", zip::build({{"a", "x"}, {"b", "y"}, {"c", "z"}, {"d", "w"}}), Case::TooLarge},
        {"grande.docx", zip::build({{"a", std::string(101, 'x')}}), Case::TooLarge},
        // A package that begins as one but has no directory was cut short.
        {"falso.docx", std::string("PK\x03\x04", 4) + " isto não é um ZIP", Case::Damaged},
        {"metade.docx", whole.substr(0, whole.size() / 2), Case::Damaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path p = dir / c.name;
        testing::write_file(p, c.bytes);
        if (c.outcome == Case::TooLarge)
            EXPECT_THROW(zip::screen(p, small), zip::TooLarge);
        else if (c.outcome == Case::Damaged)
            EXPECT_THROW(zip::screen(p, small), zip::InvalidArchive);
        else
            EXPECT_NO_THROW(zip::screen(p, small));
    }
    // Reading counts the entries too.
    EXPECT_THROW(zip::read(dir / "quatro.docx", nullptr, small), zip::TooLarge);
}

TEST_F(Ooxml, UndecodableEntriesAreRefusedWithTheSystemsError) {
    std::string archive = zip::build({{CONTENT_TYPES, "<Types/>"}, {"a.xml", "<a/>"}});
    // Mark the second entry with a compression method nobody implements.
    std::size_t second_local = archive.find(std::string("PK\x03\x04", 4), 4);
    std::size_t second_central = archive.rfind(std::string("PK\x01\x02", 4));
    for (std::size_t at : {second_local + 8, second_central + 10}) archive.replace(at, 2, std::string("\x12\x00", 2));
    fs::path p = dir / "metodo.docx";
    testing::write_file(p, archive);
    EXPECT_THROW(adapter.strip(p, Format::DOCX), ProtectedOrCorruptError);
    EXPECT_EQ(testing::read_file(p), archive);

    fs::path encrypted = dir / "cifrado.docx";
    std::string bytes =
        testing::make_zip({{CONTENT_TYPES, "<Types/>"}, {"word/document.xml", "<a/>"}}, {"word/document.xml"});
    testing::write_file(encrypted, bytes);
    for (auto step : std::vector<std::function<void()>>{[&] { adapter.strip(encrypted, Format::DOCX); },
                                                        [&] { adapter.inspect(encrypted); },
                                                        [&] { adapter.find_texts(encrypted, {"Ana"}); }})
        EXPECT_THROW(step(), ProtectedOrCorruptError);
    EXPECT_EQ(testing::read_file(encrypted), bytes);
}

std::vector<std::string> values_of(const RawTags& tags, const std::string& tag) {
    std::vector<std::string> out;
    for (const auto& [k, v] : tags) {
        if (k != tag) continue;
        if (const auto* list = std::get_if<RawList>(&v.v))
            for (const auto& item : *list) out.push_back(std::get<std::string>(item.v));
        else
            out.push_back(std::get<std::string>(v.v));
    }
    return out;
}

TEST_F(Ooxml, InspectFindsWhatHidesBeyondTheProperties) {
    fs::path p = dir / "oculto.docx";
    testing::write_file(p, testing::docx_with_hidden_data());
    RawTags tags = adapter.inspect(p);
    using V = std::vector<std::string>;
    EXPECT_EQ(values_of(tags, "Office:CommentAuthor"), (V{"Ana Souza", "AS", "ana@empresa.com", "Duda Reis"}));
    EXPECT_EQ(values_of(tags, "Office:RevisionAuthor"), V{"Bia Lima"});
    EXPECT_EQ(values_of(tags, "Office:AttachedTemplate"), V{"file:///C:/Users/ana/Modelos/Empresa.dotm"});
    EXPECT_EQ(values_of(tags, "Office:MailMergeSource"),
              (V{"SELECT * FROM `C:\\Users\\ana\\clientes.xlsx`", "file:///C:/Users/ana/clientes.xlsx"}));
    EXPECT_EQ(values_of(tags, "Office:DocumentVariable"), V{"Cliente=Segredo ACME"});
    EXPECT_EQ(values_of(tags, "Office:PrinterSettings"), V{"word/printerSettings/printerSettings1.bin"});
    EXPECT_EQ(values_of(tags, "Office:CustomXml"), (V{"customXml/item1.xml", "customXml/itemProps1.xml"}));
    EXPECT_EQ(values_of(tags, "Office:DigitalSignature"), (V{"_xmlsignatures/origin.sigs", "_xmlsignatures/sig1.xml"}));
    // Web links are not reported; a link to a network share is.
    EXPECT_EQ(values_of(tags, "Office:ExternalLink"), V{"file://///servidor/juridico/minuta.docx"});
    EXPECT_EQ(values_of(tags, "Office:EmbeddedObject"), V{"word/embeddings/oleObject1.bin"});
    EXPECT_EQ(values_of(tags, "Office:EmbeddedDocument"), V{"word/embeddings/Planilha.xlsx: author = Caio Prado"});
}

TEST_F(Ooxml, SanitizeRemovesOrNeutralisesEveryHiddenValue) {
    fs::path p = dir / "oculto.docx";
    testing::write_file(p, testing::docx_with_hidden_data());
    adapter.strip(p, Format::DOCX);
    std::string expanded = testing::expanded_package(testing::read_file(p));
    for (const auto& value : testing::HIDDEN_DOCX_VALUES()) EXPECT_EQ(expanded.find(value), std::string::npos) << value;
    // The comments and the tracked change stay, under a neutral author.
    EXPECT_NE(expanded.find("Revisar cláusula"), std::string::npos);
    EXPECT_NE(expanded.find("<w:ins w:id=\"1\" w:author=\"Autor\"><w:r><w:t>texto novo"), std::string::npos)
        << expanded;
    EXPECT_NE(expanded.find("w:author=\"Autor\" w:initials=\"A\">"), std::string::npos);
    // Prefixes and declarations the application relies on are kept as written.
    EXPECT_NE(expanded.find("mc:Ignorable=\"w14\""), std::string::npos);
    EXPECT_NE(expanded.find("w14:paraId=\"1A2B3C4D\""), std::string::npos);
    // Only what cleaning leaves on purpose is still found.
    RawTags left = adapter.inspect(p);
    std::set<std::string> kinds;
    for (const auto& [tag, value] : left) kinds.insert(tag);
    // The comments and the tracked change themselves stay, and the analysis says so.
    EXPECT_EQ(kinds, (std::set<std::string>{"Office:ExternalLink", "Office:EmbeddedObject", "Office:KeptContent"}));
    zip::Archive cleaned = zip::read(p);
    for (const char* gone :
         {"customXml/item1.xml", "_xmlsignatures/sig1.xml", "word/printerSettings/printerSettings1.bin"})
        EXPECT_EQ(cleaned.data.count(gone), 0u) << gone;
    EXPECT_EQ(cleaned.data.at("word/_rels/document.xml.rels").find("customXml"), std::string::npos);
    EXPECT_EQ(cleaned.data.at("word/_rels/document.xml.rels").find("printerSettings"), std::string::npos);
    EXPECT_EQ(cleaned.data.at("_rels/.rels").find("origin.sigs"), std::string::npos);
}

TEST_F(Ooxml, WorkbookAndPresentationPlacesAreFoundAndCleaned) {
    const std::string x15ac = "http://schemas.microsoft.com/office/spreadsheetml/2010/11/ac";
    const std::string main_ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    struct Case {
        const char* kind;
        std::vector<std::pair<std::string, std::string>> parts;
        std::vector<std::string> hidden;
    } cases[] = {
        {"xlsx",
         {{"xl/workbook.xml",
           "<workbook xmlns=\"" + main_ns +
               "\" xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
               "xmlns:x15ac=\"" +
               x15ac +
               "\"><mc:AlternateContent><mc:Choice Requires=\"x15\"><x15ac:absPath "
               "url=\"C:\\Users\\ana\\Planilhas\\\"/></mc:Choice></mc:AlternateContent><sheets/></workbook>"},
          {"xl/persons/person.xml",
           "<personList xmlns=\"http://schemas.microsoft.com/office/spreadsheetml/2018/threadedcomments\"><person "
           "displayName=\"Ana Souza\" id=\"{1}\" userId=\"ana@empresa.com\" providerId=\"AD\"/></personList>"},
          {"xl/threadedComments/threadedComment1.xml",
           "<ThreadedComments xmlns=\"http://schemas.microsoft.com/office/spreadsheetml/2018/threadedcomments\">"
           "<threadedComment ref=\"A1\" dT=\"2024-03-01T09:00:00.00\" personId=\"{1}\" id=\"{2}\"><text>ok</text>"
           "</threadedComment></ThreadedComments>"},
          {"xl/revisions/userNames.xml", "<users xmlns=\"" + main_ns +
                                             "\" count=\"1\"><userInfo guid=\"{3}\" name=\"x\" userName=\"Bia Lima\"/>"
                                             "</users>"}},
         {"Ana Souza", "ana@empresa.com", "Planilhas", "Bia Lima", "2024-03-01T09"}},
        {"pptx",
         {{"ppt/commentAuthors.xml",
           "<p:cmAuthorLst xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"><p:cmAuthor id=\"1\" "
           "name=\"Ana Souza\" initials=\"AS\" lastIdx=\"1\" clrIdx=\"0\"/></p:cmAuthorLst>"},
          {"ppt/comments/comment1.xml",
           "<p:cmLst xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"><p:cm authorId=\"1\" "
           "dt=\"2024-03-01T09:00:00\" idx=\"1\"><p:text>ok</p:text></p:cm></p:cmLst>"},
          {"ppt/authors.xml",
           "<p188:authorLst xmlns:p188=\"http://schemas.microsoft.com/office/powerpoint/2018/8/main\"><p188:author "
           "id=\"{1}\" name=\"Caio Prado\" initials=\"CP\" userId=\"caio@empresa.com\" providerId=\"AD\"/>"
           "</p188:authorLst>"},
          {"ppt/changesInfos/changesInfo1.xml",
           "<pc:chgInfo xmlns:pc=\"urn:pc\"><pc:chgData name=\"Duda Reis\"/></pc:chgInfo>"}},
         {"Ana Souza", "Caio Prado", "caio@empresa.com", "Duda Reis", "2024-03-01T09"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        fs::path p = dir / (std::string("lugares.") + c.kind);
        testing::write_file(p, testing::make_office(c.kind, testing::core_xml(""), "", c.parts));
        std::string before = testing::expanded_package(testing::read_file(p));
        for (const auto& value : c.hidden) ASSERT_NE(before.find(value), std::string::npos) << value;
        RawTags found = adapter.inspect(p);
        EXPECT_FALSE(values_of(found, "Office:CommentAuthor").empty());
        adapter.strip(p, std::string(c.kind) == "xlsx" ? Format::XLSX : Format::PPTX);
        std::string after = testing::expanded_package(testing::read_file(p));
        for (const auto& value : c.hidden) EXPECT_EQ(after.find(value), std::string::npos) << value;
        // Only the count of the comments that stay (as content, with a neutral author).
        for (const auto& [tag, value] : adapter.inspect(p)) EXPECT_EQ(tag, "Office:KeptContent");
    }
}

TEST(OoxmlTargets, RelativeTargetsResolveFromTheirSourcePart) {
    struct Case {
        const char* rels;
        const char* target;
        const char* part;
    } cases[] = {
        {"word/_rels/document.xml.rels", "../customXml/item1.xml", "customXml/item1.xml"},
        {"word/_rels/document.xml.rels", "media/a.png", "word/media/a.png"},
        {"_rels/.rels", "docProps/core.xml", "docProps/core.xml"},
        {"ppt/slides/_rels/slide1.xml.rels", "/ppt/media/b.jpg", "ppt/media/b.jpg"},
        {"xl/_rels/workbook.xml.rels", "./worksheets/../sheet1.xml", "xl/sheet1.xml"},
    };
    for (const auto& c : cases) EXPECT_EQ(ooxml::resolve_target(c.rels, c.target), c.part) << c.target;
}

}  // namespace
}  // namespace skarvelin
