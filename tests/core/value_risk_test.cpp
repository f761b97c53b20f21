/*
 * Sets the line between values that give away where a file came from and ordinary text that only
 * looks like a path. analyze_value judges a tag with its value and returns a kind or nothing,
 * reveals_user_folder and reveals_local_place answer narrower questions about text inside
 * documents, and email_addresses extracts addresses. The tables are largely pairs of near misses,
 * so loosening one pattern tends to show up as a row that should have had no risk.
 */
#include "core/value_risk.hpp"

#include <gtest/gtest.h>

#include "core/models.hpp"

namespace skarvelin {
namespace {

struct Case {
    const char* tag;
    const char* value;
    const char* kind;  // nullptr: no risk
};

TEST(ValueRisk, ExampleValues) {
    // Several rows fix which rule wins or where it stops. A drive path through Dropbox is a
    // filesystem path, not a cloud path, and a cloud folder counts only at the start or after ~/.
    // /a/b.c passes as a path because its last part has an extension, while /tmp/a has none and
    // x.abcdefghi has too long a one. A path tag makes any value a risk unless it is blank.
    const Case cases[] = {
        {"X:Y", "/home/usuario/projeto/arte.psd", "filesystem_path"},
        {"X:Y", "/Users/x", "filesystem_path"},
        {"X:Y", "/private/var/mobile/x", "filesystem_path"},
        {"X:Y", "/var/folders/ab/T/x", "filesystem_path"},
        {"X:Y", "/etc/passwd", nullptr},
        {"X:Y", "/tmp/a", nullptr},
        {"X:Y", "/mnt", nullptr},
        {"X:Y", "C:\\Projetos\\cliente\\capa.indd", "filesystem_path"},
        {"X:Y", "C:\\", "filesystem_path"},
        {"X:Y", "C:/", "filesystem_path"},
        {"X:Y", "Nota: a:/b", "filesystem_path"},
        {"X:Y", "10:30", nullptr},
        {"X:Y", "3.5/4.0", nullptr},
        {"X:Y", "\\\\servidor\\compartilhado\\pasta", "network_share"},
        {"X:Y", "file:///tmp/a.txt", "file_url"},
        {"X:Y", "SMB://nas/share", "file_url"},
        {"X:Y", "ftp://host/x", nullptr},
        {"X:Y", "smb:/x", nullptr},
        {"X:Y", "Dropbox/Clientes/a.docx", "cloud_path"},
        {"X:Y", "box/a", "cloud_path"},
        {"X:Y", "iCloud Drive/Docs", "cloud_path"},
        {"X:Y", "OneDrive - Empresa\\Docs\\x.xlsx", "cloud_path"},
        {"X:Y", "~/Dropbox/a", "cloud_path"},
        {"X:Y", "D:\\Dropbox\\a.docx", "filesystem_path"},
        {"X:Y", "x/Dropbox/a", nullptr},
        {"X:Y", " Box/a", nullptr},
        {"X:Y", "/srv/projetos/cliente/logo.ai", "filesystem_path"},
        {"X:Y", "/a/b.c", "filesystem_path"},
        {"X:Y", "https://example.com/docs/file.pdf", "filesystem_path"},
        {"X:Y", "/data/x.abcdefghi", nullptr},
        {"X:Y", "/opt/app/1.2/leiame", nullptr},
        {"XML:HyperlinkBase", "qualquer coisa", "path_tag"},
        {"XMP-foo:Directory", "fotos", "path_tag"},
        {"XMP-foo:Directory", "   ", nullptr},
        {"XMP-foo:Directory", "", nullptr},
        {"XMP-foo:BarBaz", "Versão 2.1 do editor", nullptr},
        {"X:Y", "Users/ana", nullptr},
        {"X:Y", "see /Users", nullptr},
        // Case-insensitive patterns stay ASCII: no long s, no Kelvin sign.
        {"X:Y", "\xC5\xBFmb://nas/share", nullptr},
        {"X:Y", "Dropbo\xE2\x84\xAA/a", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " = " + c.value);
        auto risk = analyze_value(c.tag, c.value);
        if (c.kind == nullptr) {
            // The kind is read only when the check fails, which is when a risk exists to read it
            // from.
            EXPECT_FALSE(risk.has_value()) << risk->kind;
        } else {
            // ASSERT leaves the test here, so the next line does not read an empty optional.
            ASSERT_TRUE(risk.has_value());
            EXPECT_EQ(risk->kind, c.kind);
        }
    }
}

TEST(ValueRisk, UserFoldersPlacesAndAddressesInsideDocuments) {
    // In these rows a user folder is also a local place, but not the reverse: a drive or a share
    // reveals a machine without naming a person. Escapes such as %2F are seen through, and case
    // matters, since /home/ counts and /Home/ does not.
    struct Place {
        const char* text;
        bool user_folder;
        bool local_place;
    } places[] = {
        {"http://intranet/Documents%20and%20Settings/joao/My%20Documents/a.xls", true, true},
        {"https://site.com/Users/ana/fotos/", true, true},
        {"smb://nas/home/bia/x", true, true},
        {"C:\\Users\\carlos\\Desktop\\g.png", true, true},
        {"https%3A%2F%2Fx.com%2Fhome%2Fdu%2Fa", true, true},
        {"https://site.com/Home/produtos/", false, false},   // a site's page, not a person's folder
        {"https://site.com/docs/manual.pdf", false, false},  // a link, in a document
        {"HYPERLINK \"https://site.com/a/b.pdf\"", false, false},
        {"D:\\fotos\\2023\\IMG_0001.JPG", false, true},
        {"\\\\servidor\\marketing\\fundo.png", false, true},
        {"Vista da praia ao entardecer", false, false},
        {"/users/ana/", false, false},
    };
    for (const auto& p : places) {
        SCOPED_TRACE(p.text);
        EXPECT_EQ(reveals_user_folder(p.text), p.user_folder);
        EXPECT_EQ(reveals_local_place(p.text), p.local_place);
    }
    // Outside documents a user folder in any address is critical too.
    EXPECT_EQ(analyze_value("X:Y", "https://site.com/Users/ana/fotos/")->kind, "filesystem_path");

    struct Addresses {
        const char* text;
        std::vector<std::string> found;
    } texts[] = {
        {"mailto:ana@empresa.com", {"ana@empresa.com"}},
        {"S::ana.souza@empresa.com.br::a1b2", {"ana.souza@empresa.com.br"}},
        {"Ana <ana@x.org>, bia@y.com.br e ana@x.org", {"ana@x.org", "bia@y.com.br"}},
        {"@ana no twitter, a@b, x@y.z", {}},
        {"usuario@servidor", {}},
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t.text);
        EXPECT_EQ(email_addresses(t.text), t.found);
    }
}

TEST(ValueRisk, LabelsAndBareNames) {
    EXPECT_EQ(ValueRisk{"network_share"}.label(), "Compartilhamento de rede de origem");
    EXPECT_EQ(ValueRisk{"path_tag"}.label(), "Caminho de arquivo de origem");
    EXPECT_EQ(bare("XMP-foo:Directory"), "Directory");
    EXPECT_EQ(bare("Directory"), "Directory");
    // With nothing after the colon the tag is returned whole rather than as an empty name.
    EXPECT_EQ(bare("Group:"), "Group:");
    EXPECT_TRUE(is_path_tag("Any:IngredientsFilepath"));
    // Path tags are matched with their case: Directory counts in the table above, directory does
    // not.
    EXPECT_FALSE(is_path_tag("Any:directory"));
}

}  // namespace
}  // namespace skarvelin
