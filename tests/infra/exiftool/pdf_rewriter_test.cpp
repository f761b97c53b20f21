#include "infra/pdf_rewrite/pdf_rewriter.hpp"

#include <gtest/gtest.h>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <functional>
#include <map>

#include "core/errors.hpp"
#include "core/text.hpp"
#include "infra/exiftool/exiftool_adapter.hpp"
#include "support/documents.hpp"
#include "support/failure.hpp"
#include "support/fixtures.hpp"

namespace skarvelin {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

class PdfRewriting : public ::testing::Test {
protected:
    TempDir dir;
    PdfRewriter rewriter;
    ExifToolAdapter exiftool{testing::dev_exiftool()};

    fs::path pdf_with_author(const std::string& name = "doc.pdf") {
        fs::path p = dir / name;
        testing::write_file(p, testing::simple_pdf("/Author (Ana Souza) /Producer (Gerador 1.0)",
                                                   testing::xmp_packet("<dc:creator><rdf:Seq><rdf:li>Ana Souza</rdf:li>"
                                                                       "</rdf:Seq></dc:creator>"
                                                                       "<pdf:Producer>Gerador 1.0</pdf:Producer>")));
        return p;
    }
    void qpdf(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"qpdf"};
        argv.insert(argv.end(), args.begin(), args.end());
        ChildResult r = run_child(argv, {}, 60);
        ASSERT_EQ(r.status, 0) << r.err;
    }
};

TEST_F(PdfRewriting, StripRemovesInfoAndXmpFromTheBytes) {
    fs::path p = pdf_with_author();
    rewriter.strip(p, Format::PDF);
    std::string bytes = testing::read_file(p);
    EXPECT_EQ(bytes.find("Ana Souza"), std::string::npos);
    EXPECT_EQ(bytes.find("Gerador"), std::string::npos);
    RawTags tags = exiftool.read(p);
    EXPECT_EQ(testing::tag_text(tags, "PDF:Author"), "<absent>");
    EXPECT_EQ(testing::tag_text(tags, "XMP-dc:Creator"), "<absent>");
    EXPECT_EQ(testing::tag_text(tags, "PDF:PageCount"), "1");  // still one page
    EXPECT_TRUE(rewriter.raw_contains(p, {"Ana Souza"}).empty());
    qpdf({"--check", p.string()});
}

TEST_F(PdfRewriting, StripFoldsAnIncrementalUpdate) {
    fs::path p = dir / "atualizado.pdf";
    std::string base = testing::simple_pdf("/Author (Autor Antigo)");
    std::size_t previous_xref = std::stoul(base.substr(base.rfind("startxref\n") + 10));
    std::string update = "4 0 obj\n<< /Author (Autor Novo) >>\nendobj\n";
    std::size_t object_offset = base.size();
    std::size_t xref = base.size() + update.size();
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", object_offset);
    update += "xref\n4 1\n" + std::string(entry) + "trailer\n<< /Size 5 /Root 1 0 R /Info 4 0 R /Prev " +
              std::to_string(previous_xref) + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    testing::write_file(p, base + update);
    ASSERT_EQ(testing::tag_text(exiftool.read(p), "PDF:Author"), "Autor Novo");
    rewriter.strip(p, Format::PDF);
    std::string bytes = testing::read_file(p);
    for (const std::string value : {"Autor Antigo", "Autor Novo"}) {
        EXPECT_EQ(bytes.find(value), std::string::npos);
        EXPECT_EQ(bytes.find(text::utf16be(value)), std::string::npos);
    }
    qpdf({"--check", p.string()});
}

TEST_F(PdfRewriting, StripReachesPagesUnderNestedPageTrees) {
    fs::path p = dir / "paginas.pdf";
    std::string meta = "<< /Type /Metadata /Subtype /XML /Length 4 >>\nstream\nxmp!\nendstream";
    testing::write_file(
        p, testing::make_pdf({
               "<< /Type /Catalog /Pages 2 0 R /PieceInfo << /App << /Private (segredo-catalogo) >> >> "
               "/LastModified (D:20240301120000-03'00') >>",
               "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 3 >>",
               "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 >>",
               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /PieceInfo << /A << /P (segredo-3) >> >> >>",
               "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 10 10] /Metadata 7 0 R >>",
               "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 10 10] /PieceInfo << /A << /P (segredo-2) >> >> >>",
               meta,
           }));
    rewriter.strip(p, Format::PDF);
    std::string bytes = testing::read_file(p);
    EXPECT_EQ(bytes.find("segredo"), std::string::npos);
    // The date the private data was last changed goes with it.
    EXPECT_EQ(bytes.find("D:20240301"), std::string::npos);
    QPDF check;
    check.processFile(p.c_str());
    EXPECT_FALSE(check.getRoot().hasKey("/LastModified"));
    auto pages = QPDFPageDocumentHelper(check).getAllPages();
    ASSERT_EQ(pages.size(), 3u);
    for (auto& page : pages) {
        EXPECT_FALSE(page.getObjectHandle().hasKey("/PieceInfo"));
        EXPECT_FALSE(page.getObjectHandle().hasKey("/Metadata"));
    }
}

TEST_F(PdfRewriting, DocumentWithoutMetadataIsRewritten) {
    fs::path p = dir / "limpo.pdf";
    testing::write_file(
        p, testing::make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"}));
    EXPECT_NO_THROW(rewriter.strip(p, Format::PDF));
}

TEST_F(PdfRewriting, RefusesProtectedEncryptedAndBrokenDocuments) {
    fs::path plain = pdf_with_author("plano.pdf");
    fs::path owner_only = dir / "dono.pdf";
    fs::path with_user = dir / "senha.pdf";
    qpdf({"--encrypt", "", "dono", "256", "--", plain.string(), owner_only.string()});
    qpdf({"--encrypt", "usuario", "dono", "256", "--", plain.string(), with_user.string()});
    EXPECT_EQ(testing::failure_of<ProtectedOrCorruptError>([&] { rewriter.strip(owner_only, Format::PDF); }),
              "PDF criptografado; a limpeza não é suportada.");
    EXPECT_EQ(testing::failure_of<ProtectedOrCorruptError>([&] {
                  rewriter.write(owner_only, {{"copyright", "x"}});
              }),
              "PDF criptografado; a edição não é suportada.");
    EXPECT_EQ(testing::failure_of<ProtectedOrCorruptError>([&] { rewriter.strip(with_user, Format::PDF); }),
              "PDF protegido por senha.");
    fs::path junk = dir / "falso.pdf";
    testing::write_file(junk, "isto não é um PDF");
    EXPECT_EQ(testing::failure_of<ProtectedOrCorruptError>([&] {
                  rewriter.strip(junk, Format::PDF);
              }).rfind("PDF inválido ou corrompido: ", 0),
              0u);
    EXPECT_EQ(testing::read_file(junk), "isto não é um PDF");
}

TEST_F(PdfRewriting, WriteInfoRefusesOtherKeysAndChangesNothing) {
    fs::path p = pdf_with_author();
    std::string before = testing::read_file(p);
    EXPECT_EQ(testing::failure_of<UnsupportedOperationError>([&] {
                  rewriter.write(p, {{"copyright", "x"}});
              }),
              "Campos não editáveis em PDF: ['copyright']");
    EXPECT_EQ(testing::failure_of<UnsupportedOperationError>([&] {
                  rewriter.write(
                      p, {{"author", "x"}, {"owner", "y"}, {"create_date", "2024"}, {"gps_position", std::nullopt}});
              }),
              "Campos não editáveis em PDF: ['owner', 'create_date', 'gps_position']");
    EXPECT_EQ(testing::read_file(p), before);
}

TEST_F(PdfRewriting, WriteInfoKeepsInfoAndXmpInStep) {
    fs::path p = pdf_with_author();
    rewriter.write(
        p, {{"author", "Ωmega 東京"}, {"title", "Relatório"}, {"keywords", "a; b"}, {"producer", std::nullopt}});
    RawTags tags = exiftool.read(p);
    EXPECT_EQ(testing::tag_text(tags, "PDF:Author"), "Ωmega 東京");
    EXPECT_EQ(testing::tag_text(tags, "XMP-dc:Creator"), "Ωmega 東京");
    EXPECT_EQ(testing::tag_text(tags, "PDF:Title"), "Relatório");
    EXPECT_EQ(testing::tag_text(tags, "XMP-dc:Title"), "Relatório");
    EXPECT_EQ(testing::tag_text(tags, "XMP-pdf:Keywords"), "a; b");
    EXPECT_EQ(testing::tag_text(tags, "PDF:Producer"), "<absent>");
    EXPECT_EQ(testing::tag_text(tags, "XMP-pdf:Producer"), "<absent>");
    EXPECT_EQ(testing::read_file(p).find("Ana Souza"), std::string::npos);

    rewriter.write(p, {{"author", std::nullopt}});
    tags = exiftool.read(p);
    EXPECT_EQ(testing::tag_text(tags, "PDF:Author"), "<absent>");
    EXPECT_EQ(testing::tag_text(tags, "XMP-dc:Creator"), "<absent>");
    EXPECT_EQ(testing::tag_text(tags, "XMP-dc:Title"), "Relatório");
}

TEST_F(PdfRewriting, WriteInfoCreatesThePacketWhenMissing) {
    fs::path p = dir / "novo.pdf";
    testing::write_file(
        p, testing::make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"}));
    rewriter.write(p, {{"subject", "Assunto"}, {"creator_tool", "Editor"}});
    RawTags tags = exiftool.read(p);
    EXPECT_EQ(testing::tag_text(tags, "PDF:Subject"), "Assunto");
    EXPECT_EQ(testing::tag_text(tags, "XMP-dc:Description"), "Assunto");
    EXPECT_EQ(testing::tag_text(tags, "XMP-xmp:CreatorTool"), "Editor");
    EXPECT_EQ(testing::tag_text(tags, "XMP-xmp:MetadataDate"), "<absent>");
}

TEST_F(PdfRewriting, RewritingIsDeterministic) {
    fs::path a = pdf_with_author("a.pdf");
    fs::path b = pdf_with_author("b.pdf");
    rewriter.strip(a, Format::PDF);
    rewriter.strip(b, Format::PDF);
    EXPECT_EQ(testing::read_file(a), testing::read_file(b));
}

TEST_F(PdfRewriting, FailedWriteLeavesTheFileAndNoTemporary) {
    fs::path p = pdf_with_author();
    std::string before = testing::read_file(p);
    {
        // As on a full disk: the rewrite cannot be written whole.
        testing::FileSizeLimit limit(before.size() / 3);
        EXPECT_THROW(rewriter.strip(p, Format::PDF), SanitizeFailedError);
    }
    EXPECT_EQ(testing::read_file(p), before);
    EXPECT_EQ(testing::working_files(dir.path()), std::vector<std::string>{});
}

TEST_F(PdfRewriting, RewritesKeepThePermissionBitsAndTakeAFreshIdentifier) {
    fs::path p = dir / "id.pdf";
    const std::string first = "0123456789abcdef0123456789abcdef", second = "fedcba9876543210fedcba9876543210";
    testing::write_file(
        p, testing::make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>", "<< /Author (Ana) >>"},
                             "/Info 4 0 R /ID [<" + first + "> <" + second + ">]"));
    fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write);
    rewriter.strip(p, Format::PDF);
    EXPECT_EQ(fs::status(p).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    std::string bytes = text::ascii_lower(testing::read_file(p));
    // Neither half may link the copy to the original.
    EXPECT_EQ(bytes.find(first), std::string::npos);
    EXPECT_EQ(bytes.find(second), std::string::npos);
    EXPECT_NE(bytes.find("/id ["), std::string::npos);
    rewriter.write(p, {{"title", "Novo"}});
    EXPECT_EQ(fs::status(p).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(PdfRewriting, FindTextsReadsDecodedStringsAndMetadataStreams) {
    auto hex_utf16 = [](const std::string& utf8) {
        std::string out = "<FEFF";
        char buf[3];
        for (unsigned char c : text::utf16be(utf8)) std::snprintf(buf, sizeof buf, "%02X", c), out += buf;
        return out + ">";
    };
    Pl_Buffer buffer("xmp");
    Pl_Flate deflate("deflate", &buffer, Pl_Flate::a_deflate);
    std::string xmp = "<x:a>Duda Lima</x:a>";
    deflate.write(reinterpret_cast<const unsigned char*>(xmp.data()), xmp.size());
    deflate.finish();
    auto deflated = buffer.getBufferSharedPointer();
    std::string packet(reinterpret_cast<const char*>(deflated->getBuffer()), deflated->getSize());
    fs::path plain = dir / "texto.pdf";
    testing::write_file(
        plain, testing::make_pdf({
                   "<< /Type /Catalog /Pages 2 0 R /Metadata 5 0 R >>",
                   "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Annots [4 0 R] >>",
                   "<< /Type /Annot /Subtype /Text /Rect [0 0 5 5] /Contents (Revisado por Jos\\351 Lima) /T " +
                       hex_utf16("Bia Lima") + " >>",
                   "<< /Type /Metadata /Subtype /XML /Filter /FlateDecode /Length " + std::to_string(packet.size()) +
                       " >>\nstream\n" + packet + "\nendstream",
               }));
    // Packed: the strings inside a compressed object stream.
    qpdf({"--object-streams=generate", plain.string(), (dir / "packed.pdf").string()});
    ASSERT_EQ(testing::read_file(plain).find("Duda"), std::string::npos);
    ASSERT_EQ(testing::read_file(dir / "packed.pdf").find("Revisado"), std::string::npos);
    for (const fs::path& p : {plain, dir / "packed.pdf"}) {
        SCOPED_TRACE(p.filename());
        // A comment's text is the document's own; its author and the packet are not.
        std::map<std::string, std::string> found;
        for (const auto& hit : rewriter.find_texts(p, {"José Lima", "Bia Lima", "Caio", "Duda Lima", "Revisado"})) {
            found[hit.needle] = hit.kept_as;
            EXPECT_TRUE(hit.place.starts_with("objeto ")) << hit.place;  // every hit is in an object
        }
        const std::string comment = "no texto de um comentário (anotação) do documento";
        EXPECT_EQ(found, (std::map<std::string, std::string>{
                             {"José Lima", comment}, {"Bia Lima", ""}, {"Duda Lima", ""}, {"Revisado", comment}}));
    }
    fs::path broken = dir / "quebrado.pdf";
    testing::write_file(broken, testing::read_file(plain).substr(0, 200));
    EXPECT_THROW(rewriter.find_texts(broken, {"x"}), ProtectedOrCorruptError);
}

// A metadata packet far beyond any real one is refused before ExifTool holds
// it, whether its size is declared or only known once it is decoded.
TEST_F(PdfRewriting, ScreeningRefusesAnOversizedMetadataPacket) {
    Pl_Buffer buffer("xmp");
    Pl_Flate deflate("deflate", &buffer, Pl_Flate::a_deflate);
    std::string spaces(1 << 20, ' ');
    for (int i = 0; i < 65; ++i) deflate.write(reinterpret_cast<const unsigned char*>(spaces.data()), spaces.size());
    deflate.finish();
    auto deflated = buffer.getBufferSharedPointer();
    std::string bomb(reinterpret_cast<const char*>(deflated->getBuffer()), deflated->getSize());
    auto with_metadata = [&](const std::string& where, const std::string& stream) {
        std::string catalog =
            "<< /Type /Catalog /Pages 2 0 R" + std::string(where == "catalog" ? " /Metadata 4 0 R" : "") + " >>";
        std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10]" +
                           std::string(where == "page" ? " /Metadata 4 0 R" : "") + " >>";
        return testing::make_pdf({catalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page, stream});
    };
    struct Case {
        const char* name;
        std::string bytes;
        bool refused;
    } cases[] = {
        {"declarado.pdf",
         with_metadata("catalog", "<< /Type /Metadata /Subtype /XML /Length 999999999 >>\nstream\nx\nendstream"), true},
        {"comprimido.pdf",
         with_metadata("page", "<< /Type /Metadata /Subtype /XML /Filter /FlateDecode /Length " +
                                   std::to_string(bomb.size()) + " >>\nstream\n" + bomb + "\nendstream"),
         true},
        {"normal.pdf", testing::simple_pdf("/Author (Ana)", testing::xmp_packet("<dc:title>T</dc:title>")), false},
        {"quebrado.pdf", testing::simple_pdf("/Author (Ana)").substr(0, 100), false},
        {"foto.jpg", testing::tiny_jpeg(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path p = dir / c.name;
        testing::write_file(p, c.bytes);
        if (c.refused)
            EXPECT_THROW(rewriter.screen(p), ProtectedOrCorruptError);
        else
            EXPECT_NO_THROW(rewriter.screen(p));
    }
}

TEST_F(PdfRewriting, RawContainsFindsUtf8AndUtf16be) {
    fs::path p = dir / "bytes.bin";
    testing::write_file(p, "xx Ana yy" + text::utf16be("Bia"));
    EXPECT_EQ(rewriter.raw_contains(p, {"Ana", "", "Bia", "Caio"}), (std::vector<std::string>{"Ana", "Bia"}));
}

}  // namespace
}  // namespace skarvelin
