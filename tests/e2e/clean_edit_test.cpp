// `clean` and `edit` end to end with the real ExifTool, qpdf and file system.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "infra/crypto/crypto.hpp"
#include "infra/exiftool/exiftool_adapter.hpp"
#include "infra/packages/zip_archive.hpp"
#include "support/documents.hpp"
#include "support/fixtures.hpp"

namespace skarvelin {
namespace {

using testing::run_program;
using testing::TempDir;
namespace fs = std::filesystem;

// Runs the program with a private temporary folder, so leftovers show.
class Flows : public ::testing::Test {
protected:
    // The paths below are derived from this folder, so it must stay the first member.
    TempDir dir;
    // Kept apart from work so that anything in it after a run was left there by the program, not
    // by a test.
    fs::path tmp = dir / "tmp";
    fs::path work = dir / "work";
    std::map<std::string, std::string> env;
    // Reads results directly, so a check of the written tags does not rest on what the program
    // itself says about them.
    ExifToolAdapter exiftool{testing::dev_exiftool()};

    void SetUp() override {
        fs::create_directories(tmp);
        fs::create_directories(work);
        env = {{"HOME", dir.path().string()}, {"TMPDIR", tmp.string()}};
    }
    testing::ProgramRun run(const std::vector<std::string>& args) { return run_program(args, env); }

    // Looks in the two places where leftovers can stay: the temporary folder must be empty, and no
    // name under work may contain the .skarvelin- marker of a staged file. Call it after the last
    // run of a test, when no program is still working.
    void expect_nothing_left_behind() {
        EXPECT_TRUE(fs::is_empty(tmp)) << "workspace left in " << tmp;
        for (const auto& e : fs::recursive_directory_iterator(work))
            EXPECT_EQ(e.path().filename().string().find(".skarvelin-"), std::string::npos) << e.path();
    }
    // Goes through `analyze`, so it gives the keys a user would see. The set merges repeated keys,
    // which means it can tell whether a field is present but not how often.
    std::set<std::string> keys_of(const fs::path& file) {
        auto r = run({"analyze", "--json", file.string()});
        EXPECT_EQ(r.status, 0) << r.err;
        std::set<std::string> keys;
        for (const auto& f : nlohmann::json::parse(r.out)) keys.insert(f["key"].get<std::string>());
        return keys;
    }
};

// The name gives the extension under test and also appears in failure traces. make writes the file
// to the path it receives, which may have another name.
struct Sample {
    const char* name;
    std::function<void(const fs::path&)> make;
};

// Tests pick entries by position: 0 is the JPEG, 2 the PDF and 3 the DOCX. Add new samples at the
// end, or those tests will quietly work on another format.
std::vector<Sample> samples() {
    // Takes the arguments by value because it appends to them. ASSERT is allowed here since the
    // lambda returns nothing, but it leaves just the lambda, so the calling test goes on. The JPEG
    // and PNG entries capture it by copy, as they are called after this function has returned.
    auto exif = [](const fs::path& p, std::vector<std::string> args) {
        args.insert(args.end(), {"-overwrite_original", "--", p.string()});
        ChildResult r = testing::exiftool(args);
        ASSERT_EQ(r.status, 0) << r.err;
    };
    const std::string icc = testing::tiny_icc_profile("Perfil Teste");
    return {
        {"foto.jpg",
         [=](const fs::path& p) {
             // The colour profile and the orientation are put in because cleaning must keep them,
             // while the other tags must go. The image is 16 by 8 pixels.
             testing::write_file(p, testing::tiny_jpeg(16, 8, icc));
             exif(p, {"-IFD0:Artist=Ana", "-IFD0:Make=Canon", "-ExifIFD:SerialNumber=0042", "-GPS:GPSLatitude=22.9",
                      "-GPS:GPSLatitudeRef=S", "-IFD0:Orientation=Rotate 90 CW", "-XMP-dc:Title=Praia",
                      "-ExifIFD:DateTimeOriginal=2024:01:01 10:00:00"});
         }},
        {"imagem.png",
         [=](const fs::path& p) {
             testing::write_file(p, testing::tiny_png(4, 4, {{"Software", "Editor"}, {"Title", "x"}}));
             exif(p, {"-XMP-dc:Creator=Ana", "-PNG:Copyright=ACME"});
         }},
        {"Contrato.PDF",
         [](const fs::path& p) {
             testing::write_file(p, testing::simple_pdf("/Author (Ana Souza) /Title (Contrato) /Producer (Gerador)",
                                                        testing::xmp_packet("<dc:creator><rdf:Seq><rdf:li>Ana Souza"
                                                                            "</rdf:li></rdf:Seq></dc:creator>")));
         }},
        {"carta.docx",
         [](const fs::path& p) {
             testing::write_file(p, testing::make_office("docx",
                                                         testing::core_xml("<dc:creator>Ana</dc:creator><cp:category>"
                                                                           "X</cp:category><dc:title>T</dc:title>"),
                                                         testing::app_xml("<Company>ACME</Company><Manager>Caio"
                                                                          "</Manager>")));
         }},
        {"planilha.xlsx",
         [](const fs::path& p) {
             testing::write_file(p, testing::make_office("xlsx",
                                                         testing::core_xml("<cp:lastModifiedBy>Bia"
                                                                           "</cp:lastModifiedBy>"),
                                                         testing::app_xml("<Company>ACME</Company>")));
         }},
        {"slides.pptx",
         [](const fs::path& p) {
             testing::write_file(p, testing::make_office("pptx", testing::core_xml("<dc:creator>Ana</dc:creator>"),
                                                         testing::app_xml("<Template>t.potx</Template>"),
                                                         {{"docProps/thumbnail.jpeg", testing::tiny_jpeg()}}));
         }},
    };
}

TEST_F(Flows, CleanEveryFormatIntoAVerifiedCopy) {
    for (const auto& sample : samples()) {
        SCOPED_TRACE(sample.name);
        fs::path original = work / sample.name;
        sample.make(original);
        // Digest, time and keys have to be taken before the run, since they are the baseline for
        // the checks on the original and on the copy.
        std::string digest = crypto::sha256_file_hex(original);
        auto mtime = fs::last_write_time(original);
        std::set<std::string> before = keys_of(original);

        auto r = run({"clean", original.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        auto [stem, ext] = std::pair{original.stem().string(), original.extension().string()};
        // The suffix goes between stem and extension and the extension keeps its case:
        // Contrato.PDF becomes Contrato_clean.PDF.
        fs::path copy = work / (stem + "_clean" + ext);
        EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "Limpeza concluída: " + copy.filename().string());
        EXPECT_NE(r.out.find(" campos removidos ("), std::string::npos);
        EXPECT_NE(r.out.find("Verificação pós-limpeza: clean.\n"), std::string::npos) << r.out;
        ASSERT_TRUE(fs::exists(copy));

        std::set<std::string> after = keys_of(copy);
        for (const auto& key : after) {
            // Nothing new appears, not even an unknown tag.
            EXPECT_TRUE(key.rfind("unknown:", 0) != 0 || before.count(key)) << key;
            for (const char* removed :
                 {"author", "camera_make", "serial_number", "gps_position", "title", "company", "last_modified_by",
                  "template", "copyright", "creator_tool", "create_date", "category", "manager", "producer"})
                EXPECT_NE(key, removed);
        }
        EXPECT_EQ(crypto::sha256_file_hex(original), digest);
        // The digest alone would miss a rewrite with the same bytes; the modification time shows
        // that the file was not written at all.
        EXPECT_EQ(fs::last_write_time(original), mtime);
        // Without the orientation the picture would be displayed turned, and without the profile
        // its colours could shift, so both must survive. Comparing the pixel part of the two files
        // shows that the image was not encoded again.
        if (std::string(sample.name) == "foto.jpg") {
            RawTags tags = exiftool.read(copy);
            EXPECT_EQ(testing::tag_text(tags, "ICC_Profile:ProfileDescription"), "Perfil Teste");
            EXPECT_EQ(testing::tag_text(tags, "IFD0:Orientation"), "Rotate 90 CW");
            EXPECT_EQ(testing::jpeg_pixels(testing::read_file(copy)),
                      testing::jpeg_pixels(testing::read_file(original)));
        }
        if (std::string(sample.name) == "imagem.png") {
            EXPECT_EQ(testing::png_image_data(testing::read_file(copy)),
                      testing::png_image_data(testing::read_file(original)));
        }
    }
    expect_nothing_left_behind();
}

TEST_F(Flows, CleanWithOutputAndReport) {
    fs::path original = work / "doc.pdf";
    samples()[2].make(original);
    fs::path out = work / "saida.pdf";
    fs::path report = work / "relatorio.txt";
    // Both the copy and the report get explicit names here. The second run below gives no -o, so
    // its copy has the default name doc_clean.pdf and does not meet saida.pdf.
    auto r = run({"clean", original.string(), "-o", out.string(), "--report", report.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "Limpeza concluída: saida.pdf");
    std::string text = testing::read_file(report);
    EXPECT_NE(text.find("Original: doc.pdf\nCópia limpa: saida.pdf\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  Autor: Ana Souza -> (removido)\n"), std::string::npos);

    // A report that cannot be written: the copy stays, status 1.
    auto bad = run({"clean", original.string(), "--report", (work / "nao" / "r.txt").string()});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "Ocorreu um erro inesperado.\n");
    EXPECT_TRUE(fs::exists(work / "doc_clean.pdf"));
    expect_nothing_left_behind();
}

// A removed value found again fails the copy when it stands where cleaning
// should have emptied it (an annotation's name), and leaves it partial, said
// and saved, when it is what a comment's author wrote.
TEST_F(Flows, LeakedPdfValueFailsVerificationAndCommentTextStays) {
    // References number the objects by their place in the list, from 1: the Info dictionary with
    // the author is object 4 and the annotation is object 5. The note is inserted into the
    // annotation, so the caller decides which of its keys carries the name.
    auto pdf_with_note = [](const std::string& note) {
        return testing::make_pdf(
            {
                "<< /Type /Catalog /Pages 2 0 R >>",
                "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Annots [5 0 R] >>",
                "<< /Author (Ana Souza) >>",
                "<< /Type /Annot /Subtype /Text /Rect [0 0 5 5] " + note + " >>",
            },
            "/Info 4 0 R");
    };
    fs::path original = work / "vazado.pdf";
    // Here the name stands under /NM, so the run must end with status 2 and leave no copy. The
    // second half moves the same words to /Contents, which gives status 0, a saved copy and a
    // partial result.
    testing::write_file(original, pdf_with_note("/Contents (Ok) /NM (Revisado por Ana Souza)"));
    auto r = run({"clean", original.string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "A verificação pós-limpeza encontrou metadados remanescentes. O arquivo original não foi alterado. "
              "Permanecem: Autor (em objeto 4).\n");  // the copy's object: the rewrite numbers anew
    EXPECT_FALSE(fs::exists(work / "vazado_clean.pdf"));

    testing::write_file(original, pdf_with_note("/Contents (Revisado por Ana Souza)"));
    r = run({"clean", original.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Verificação pós-limpeza: partial.\n"
                         "Valores removidos que permanecem no conteúdo do documento:\n"
                         "  Autor: também aparece no texto de um comentário (anotação) do documento (objeto 4)\n"),
              std::string::npos)
        << r.out;
    EXPECT_TRUE(fs::exists(work / "vazado_clean.pdf"));
    fs::remove(work / "vazado_clean.pdf");
    expect_nothing_left_behind();
}

TEST_F(Flows, PartialResultIsSavedByClean) {
    fs::path original = work / "direitos.docx";
    testing::write_file(original, testing::make_office("docx",
                                                       testing::core_xml("<dc:rights>ACME Ltda</dc:rights>"
                                                                         "<dc:creator>Ana</dc:creator>"),
                                                       ""));
    auto r = run({"clean", original.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Verificação pós-limpeza: partial.\n"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(work / "direitos_clean.docx"));
    expect_nothing_left_behind();
}

TEST_F(Flows, EditRoundTrips) {
    fs::path pdf = work / "doc.pdf";
    samples()[2].make(pdf);
    // Both spellings of the option are used, with the value as the next argument and joined by an
    // equals sign. In the joined form the first equals sign ends the option and the second parts
    // key from value. The success line lists the keys set first, then those removed.
    auto r =
        run({"edit", pdf.string(), "--set", "author=Ωmega 東京", "--set=title=Novo título", "--remove", "producer"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Alterações aplicadas em doc_clean.pdf: author, title, producer\n");
    RawTags tags = exiftool.read(work / "doc_clean.pdf");
    EXPECT_EQ(testing::tag_text(tags, "PDF:Author"), "Ωmega 東京");
    EXPECT_EQ(testing::tag_text(tags, "PDF:Title"), "Novo título");
    EXPECT_EQ(testing::tag_text(tags, "PDF:Producer"), "<absent>");

    fs::path docx = work / "carta.docx";
    samples()[3].make(docx);
    r = run({"edit", docx.string(), "--set", "company=Nova S.A.", "--set", "manager=Duda", "-o",
             (work / "e.docx").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    tags = exiftool.read(work / "e.docx");
    EXPECT_EQ(testing::tag_text(tags, "XML:Company"), "Nova S.A.");
    EXPECT_EQ(testing::tag_text(tags, "XML:Manager"), "Duda");

    fs::path jpg = work / "foto.jpg";
    samples()[0].make(jpg);
    // One key has two homes in a JPEG, so the new text must be found in both the EXIF and the XMP
    // tag. Updating one alone would leave the old notice readable in the other.
    r = run({"edit", jpg.string(), "--set", "copyright=Foto de teste"});
    ASSERT_EQ(r.status, 0) << r.err;
    tags = exiftool.read(work / "foto_clean.jpg");
    EXPECT_EQ(testing::tag_text(tags, "IFD0:Copyright"), "Foto de teste");
    EXPECT_EQ(testing::tag_text(tags, "XMP-dc:Rights"), "Foto de teste");
    expect_nothing_left_behind();
}

TEST_F(Flows, EditRefusals) {
    fs::path pdf = work / "doc.pdf";
    samples()[2].make(pdf);
    fs::path jpg = work / "foto.jpg";
    samples()[0].make(jpg);
    // The rows cover an empty change, an empty value, fields that the format cannot set or remove,
    // an unknown key, control characters, a value one over the limit of 255, and an output path
    // equal to the input. The title with a leading space is answered by the check that follows
    // writing, so its message differs from those about the value itself.
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"edit", pdf.string()}, "Nenhuma alteração solicitada.\n"},
        {{"edit", pdf.string(), "--set", "title="},
         "Use 'Remover' para apagar o campo em vez de salvar um valor vazio.\n"},
        {{"edit", jpg.string(), "--set", "title="},
         "Esta operação não está disponível para este campo neste formato.\n"},
        {{"edit", pdf.string(), "--remove", "gps_position"},
         "Esta operação não está disponível para este campo neste formato.\n"},
        {{"edit", pdf.string(), "--set", "title=a\tb"}, "O valor contém caracteres de controle ou quebras de linha.\n"},
        // An invalid byte must not hide the line feed behind it.
        {{"edit", jpg.string(), "--set", "copyright=a\xff\nb"},
         "O valor contém caracteres de controle ou quebras de linha.\n"},
        {{"edit", pdf.string(), "--set", "title=" + std::string(256, 'x')}, "O valor excede 255 caracteres.\n"},
        {{"edit", pdf.string(), "--set", "title= com espaço"},
         "A verificação pós-limpeza encontrou metadados remanescentes. O arquivo original não foi alterado.\n"},
        {{"edit", pdf.string(), "--remove", "email_address"},
         "Esta operação não está disponível para este campo neste formato.\n"},
        {{"edit", pdf.string(), "--set", "title=x", "-o", pdf.string()},
         "Não foi possível concluir a limpeza. O arquivo original não foi alterado.\n"},
    };
    // Read once before the loop and compared after it, so a single check covers the rows on the
    // PDF, including the one that names the input as its output.
    std::string original = testing::read_file(pdf);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        auto r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.err);
    }
    auto no_equals = run({"edit", pdf.string(), "--set", "title"});
    EXPECT_EQ(no_equals.status, 2);
    EXPECT_EQ(testing::read_file(pdf), original);
    EXPECT_FALSE(fs::exists(work / "doc_clean.pdf"));
    EXPECT_FALSE(fs::exists(work / "foto_clean.jpg"));
    expect_nothing_left_behind();
}

const std::string REPORT_OVER_FILE =
    "O relatório não pode ser gravado sobre o arquivo de entrada, sobre a cópia limpa nem sobre um arquivo da pasta "
    "processada. Escolha outro caminho para --report.\n";

TEST_F(Flows, ReportNeverReplacesTheInputOrTheCopy) {
    fs::path original = work / "minha.jpg";
    samples()[0].make(original);
    fs::path other = work / "saida.jpg";
    testing::write_file(other, "já existia");
    std::string before = testing::read_file(original);
    // The second path adds a dot component, so it names the input with different text. In the last
    // row the report would land on the default copy name, which does not exist yet, so the check
    // has to work from the planned name and not from a file on disk.
    struct Case {
        const char* label;
        std::vector<std::string> args;
    } cases[] = {
        {"input", {"clean", original.string(), "--report", original.string()}},
        {"input by another path", {"clean", original.string(), "--report", (work / "." / "minha.jpg").string()}},
        {"given output", {"clean", original.string(), "-o", other.string(), "--report", other.string()}},
        {"default output", {"clean", original.string(), "--report", (work / "minha_clean.jpg").string()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, REPORT_OVER_FILE);
        // Nothing on stdout means that the refusal comes before the success line; the checks after
        // the loop confirm that no copy was made and that both existing files kept their content.
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(testing::read_file(original), before);
    EXPECT_EQ(testing::read_file(other), "já existia");
    EXPECT_FALSE(fs::exists(work / "minha_clean.jpg"));
    expect_nothing_left_behind();
}

TEST_F(Flows, OutputsKeepTheOriginalsPermissionBits) {
    for (const auto& sample : samples()) {
        SCOPED_TRACE(sample.name);
        fs::path original = work / sample.name;
        sample.make(original);
        // Narrowed to owner read and write after the sample is made. A copy created with ordinary
        // default rights would usually be readable by others and so fail the comparison.
        fs::permissions(original, fs::perms::owner_read | fs::perms::owner_write);
        auto r = run({"clean", original.string(), "-o", (work / ("limpo_" + std::string(sample.name))).string()});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(fs::status(work / ("limpo_" + std::string(sample.name))).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write);
    }
    // Works on the originals left by the loop above, which still have the narrowed rights. The
    // three files take different routes: a PDF, an Office package and an image.
    for (const auto& [name, set] : std::vector<std::pair<std::string, std::string>>{
             {"Contrato.PDF", "title=Novo"}, {"carta.docx", "company=Nova"}, {"foto.jpg", "copyright=Nova"}}) {
        SCOPED_TRACE(name);
        fs::path edited = work / ("editado_" + name);
        auto r = run({"edit", (work / name).string(), "--set", set, "-o", edited.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(fs::status(edited).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    }
    expect_nothing_left_behind();
}

TEST_F(Flows, ValuesCannotSteerTheTerminal) {
    fs::path original = work / "foto.jpg";
    testing::write_file(original, testing::tiny_jpeg());
    // The sequences move the cursor up a line, erase it and return to its start, so the value
    // could replace a printed line with its own words. The last three bytes are U+202E in UTF-8,
    // which reverses the direction of the text that follows.
    const std::string artist = "\x1b[1A\x1b[2K\rtudo limpo \xe2\x80\xae";
    ChildResult w = testing::exiftool({"-IFD0:Artist=" + artist, "-overwrite_original", "--", original.string()});
    ASSERT_EQ(w.status, 0) << w.err;
    auto r = run({"analyze", original.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(r.out.find('\r'), std::string::npos);
    // Escapes and the direction mark appear as visible codes. The carriage return has become a
    // space, because line breaks are folded before the value is shown.
    EXPECT_NE(r.out.find("Autor: \\x1b[1A\\x1b[2K tudo limpo \\u202e  ["), std::string::npos) << r.out;
    // JSON keeps the shown value itself (line breaks already folded), escaped by the format.
    auto json = run({"analyze", "--json", original.string()});
    bool found = false;
    for (const auto& f : nlohmann::json::parse(json.out))
        if (f["key"] == "author") found = f["value"] == "\x1b[1A\x1b[2K tudo limpo \xe2\x80\xae";
    EXPECT_TRUE(found) << json.out;
}

TEST_F(Flows, PdfValuesHiddenFromARawSearchStillFailVerification) {
    // The fourth object is left empty here and filled by the loop with the Info dictionary of the
    // case. The slot must exist from the start, or the annotation would not be object 5, as the
    // page expects.
    auto page_with_note = [](const std::string& note) {
        return std::vector<std::string>{
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Annots [5 0 R] >>",
            "",
            // An annotation's name is no comment text: cleaning owns it.
            "<< /Type /Annot /Subtype /Text /Rect [0 0 5 5] /Contents (Ok) /NM " + note + " >>",
        };
    };
    // Each case stores a name so that a search of the raw file for its UTF-8 text could miss it:
    // in another encoding, as hexadecimal UTF-16 with the FEFF byte order mark, in a compressed
    // object stream, or as one item of a list in which the first item is someone else.
    struct Case {
        const char* label;
        std::string info;
        std::string note;
        bool packed;
        std::string xmp;
    } cases[] = {
        // "José" in PDFDocEncoding is the byte E9, never the UTF-8 bytes.
        {"pdfdoc encoding", "<< /Author (Jos\\351 Lima) >>", "(Revisado por Jos\\351 Lima)", false, ""},
        {"utf-16 hex string", "<< /Author (Ana Souza) >>",
         "<FEFF005200650076002E00200041006E006100200053006F0075007A0061>", false, ""},
        {"object stream", "<< /Author (Ana Souza) >>", "(Revisado por Ana Souza)", true, ""},
        {"one item of a list", "<< /Title (Contrato) >>", "(Revisado por Bia Lima)", false,
         testing::xmp_packet("<dc:creator><rdf:Seq><rdf:li>Ana Souza</rdf:li><rdf:li>Bia Lima</rdf:li></rdf:Seq>"
                             "</dc:creator>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto objects = page_with_note(c.note);
        objects[3] = c.info;
        // The packet becomes object 6, so the catalog is replaced by one that refers to it. It
        // must be pushed after the other five. The stream length is computed from the packet, as a
        // PDF reader relies on it.
        if (!c.xmp.empty()) {
            objects[0] = "<< /Type /Catalog /Pages 2 0 R /Metadata 6 0 R >>";
            objects.push_back("<< /Type /Metadata /Subtype /XML /Length " + std::to_string(c.xmp.size()) +
                              " >>\nstream\n" + c.xmp + "\nendstream");
        }
        fs::path original = work / "nota.pdf";
        testing::write_file(original, testing::make_pdf(objects, "/Info 4 0 R"));
        // Packing is done by qpdf once the file is complete, since its objects then move into a
        // compressed stream and can no longer be edited as text here.
        if (c.packed) {
            ChildResult q =
                run_child({"qpdf", "--object-streams=generate", "--replace-input", original.string()}, {}, 60);
            ASSERT_EQ(q.status, 0) << q.err;
        }
        auto r = run({"clean", original.string()});
        EXPECT_EQ(r.status, 2) << r.out;
        // Compares just the beginning, because the object number that follows depends on how the
        // rewritten copy is numbered.
        EXPECT_TRUE(
            r.err.starts_with("A verificação pós-limpeza encontrou metadados remanescentes. O arquivo "
                              "original não foi alterado. Permanecem: Autor (em objeto "))
            << r.err;
        EXPECT_FALSE(fs::exists(work / "nota_clean.pdf"));
    }
    expect_nothing_left_behind();
}

TEST_F(Flows, PdfKeywordsAreWrittenAndRemovedWithTheirXmpSubject) {
    fs::path original = work / "palavras.pdf";
    testing::write_file(original, testing::simple_pdf("/Keywords (velho, antigo)",
                                                      testing::xmp_packet("<dc:subject><rdf:Bag><rdf:li>velho</rdf:li>"
                                                                          "<rdf:li>antigo</rdf:li></rdf:Bag>"
                                                                          "</dc:subject>")));
    // The value of two words reads back from the XMP subject as a list, the single word as plain
    // text, and after a removal the tag is absent. The three edits start from the same original
    // and write to the same output, so an existing file at -o must not stop an edit.
    struct Case {
        std::vector<std::string> change;
        std::string subject;
    } cases[] = {
        {{"--set", "keywords=relatório anual"}, "<list>"},
        {{"--set", "keywords=novo"}, "novo"},
        {{"--remove", "keywords"}, "<absent>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change.back());
        fs::path out = work / "editado.pdf";
        std::vector<std::string> args = {"edit", original.string(), "-o", out.string()};
        args.insert(args.end(), c.change.begin(), c.change.end());
        auto r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        RawTags tags = exiftool.read(out);
        EXPECT_EQ(testing::tag_text(tags, "XMP-dc:Subject"), c.subject);
        // Searches the raw bytes as well: an old keyword left behind in the file would not show up
        // in the tag that was just read.
        EXPECT_EQ(testing::read_file(out).find("velho"), std::string::npos);
    }
    expect_nothing_left_behind();
}

TEST_F(Flows, OfficeCommentsPropertyIsCleaned) {
    fs::path original = work / "comentado.docx";
    testing::write_file(original, testing::make_office("docx", testing::core_xml("<dc:creator>Ana</dc:creator>"),
                                                       testing::app_xml("<Comments>Revisar com Ana</Comments>")));
    // Makes sure that the comment is reported before cleaning; without this, its absence
    // afterwards would prove nothing.
    ASSERT_TRUE(keys_of(original).count("comment"));
    auto r = run({"clean", original.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(keys_of(work / "comentado_clean.docx").count("comment"));
    expect_nothing_left_behind();
}

TEST_F(Flows, LongNamesWorkUpToTheLimitOfThePublishedName) {
    fs::path fits = work / (std::string(236, 'a') + ".jpg");  // its clean name has 250 bytes
    samples()[0].make(fits);
    auto r = run({"clean", fits.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(work / (std::string(236, 'a') + "_clean.jpg")));

    fs::path too_long = work / (std::string(246, 'b') + ".jpg");  // its clean name would have 256
    samples()[0].make(work / "curta.jpg");                        // ExifTool itself cannot write under the long name
    fs::rename(work / "curta.jpg", too_long);
    r = run({"clean", too_long.string()});
    EXPECT_EQ(r.status, 2);
    // 246 letters, "_clean" and ".jpg" come to 256 bytes, one more than a file name may have. The
    // input's own name has 250 and is valid, so the same file is cleaned without trouble once -o
    // gives a shorter name.
    EXPECT_EQ(r.err,
              "O nome do arquivo de saída é longo demais (256 bytes; o limite é 255). Escolha um nome mais curto.\n");
    r = run({"clean", too_long.string(), "-o", (work / "curto.jpg").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    r = run({"edit", too_long.string(), "--set", "copyright=x"});
    EXPECT_EQ(r.status, 2);
    // Edited under a name at the limit: the staged copy's name still leaves ExifTool room.
    fs::path at_limit = work / (std::string(251, 'c') + ".jpg");
    // 251 letters and the extension make exactly 255 bytes, so the limit itself must be accepted.
    // A staged name made by adding to the final one would already be too long here.
    r = run({"edit", fits.string(), "--set", "copyright=x", "-o", at_limit.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(at_limit));
    expect_nothing_left_behind();
}

// A stand-in ExifTool that answers reads at once and hangs on reading the
// cleaned copy, the clean's last step.
std::string hanging_strip_exiftool(const fs::path& pid_file) {
    // The pattern matches an argument ending in _clean and an extension, which marks the read of
    // the finished copy. The process id is written before the sleep, so a filled file tells the
    // test that the program is now waiting. The other two answers let the steps before that pass.
    return testing::stand_in_exiftool(
        "my @a = @ARGV;\n"
        "if (grep { /_clean\\.[A-Za-z]+$/ } @a) { open(my $p, '>', '" +
        pid_file.string() +
        "'); print $p $$; close $p; sleep 60; exit 0; }\n"
        "if (grep { $_ eq '-FileType' } @a) { print '[{\"SourceFile\":\"x\",\"FileType\":\"JPEG\"}]'; return; }\n"
        "print '[{\"SourceFile\":\"x\",\"IFD0:Artist\":\"Ana Souza\",\"File:MIMEType\":\"image/jpeg\"}]';\n");
}

TEST_F(Flows, InterruptedCleanLeavesNoChildAndNoWorkspace) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        // Named after the signal, so the second round cannot take the id from the first for its
        // own and send the signal too early.
        fs::path pid_file = dir / ("filho" + std::to_string(sig));
        fs::path stand_in = dir / "exiftool-lento";
        testing::write_file(stand_in, hanging_strip_exiftool(pid_file));
        fs::path original = work / "foto.jpg";
        samples()[0].make(original);
        std::string before = testing::read_file(original);
        auto program_env = env;
        program_env["SKARVELIN_EXIFTOOL"] = stand_in.string();
        pid_t pid = testing::start_program({"clean", original.string()}, program_env);
        // Polls every 20 ms, for at most 500 × 20 ms = 10 seconds. The signal must arrive while
        // the child hangs, because that is when both a child process and a workspace exist to be
        // cleaned up.
        for (int i = 0; i < 500 && testing::read_file(pid_file).empty(); ++i) ::usleep(20000);
        ASSERT_FALSE(testing::read_file(pid_file).empty());
        ::kill(pid, sig);
        // Follows the shell convention for a program ended by a signal: 128 + 15 = 143 for SIGTERM
        // and 128 + 2 = 130 for SIGINT.
        EXPECT_EQ(testing::wait_program(pid), 128 + sig);
        pid_t child = std::stoi(testing::read_file(pid_file));
        EXPECT_TRUE(testing::process_ended(child));
        EXPECT_EQ(testing::read_file(original), before);
        EXPECT_FALSE(fs::exists(work / "foto_clean.jpg"));
        expect_nothing_left_behind();
    }
}

TEST_F(Flows, WorkspacesOfAKilledRunAreSweptByTheNextOne) {
    // A child that exits at once provides the id of a process that has just ended. It has to be
    // waited for, because an unreaped child still counts as existing, and the workspace named
    // after it would then seem to be in use. _exit keeps the child from running the exit handlers
    // of the test program.
    pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    fs::path stale = tmp / ("skarvelin-" + std::to_string(gone) + "-AbC123");
    fs::create_directories(stale);
    testing::write_file(stale / "foto_clean.jpg", "ainda com o autor");
    fs::path original = work / "doc.pdf";
    samples()[2].make(original);
    // Even `analyze`, which writes no copy, must remove the old workspace.
    auto r = run({"analyze", original.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::exists(stale));
    expect_nothing_left_behind();
}

TEST_F(Flows, OfficeDataBeyondThePropertiesIsShownAndCleaned) {
    fs::path original = work / "oculto.docx";
    testing::write_file(original, testing::docx_with_hidden_data());
    auto before = run({"analyze", original.string()});
    ASSERT_EQ(before.status, 0) << before.err;
    for (const char* line :
         {"  Autor de comentário: Ana Souza, AS, ana@empresa.com, Duda Reis  [Potencialmente identificável]",
          "  Autor de alteração controlada: Bia Lima  [Potencialmente identificável]",
          "  Modelo (template): file:///C:/Users/ana/Modelos/Empresa.dotm  [CRÍTICO: caminho de arquivo "
          "de origem]",
          "  Vínculo externo: file://///servidor/juridico/minuta.docx  [CRÍTICO: caminho de arquivo de "
          "origem]",
          "  Documento incorporado: word/embeddings/Planilha.xlsx: author = Caio Prado"})
        EXPECT_NE(before.out.find(line), std::string::npos) << line << "\n" << before.out;

    auto r = run({"clean", original.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // The link to the share and the OLE object stay, so the copy is partial, never clean.
    EXPECT_NE(r.out.find("Verificação pós-limpeza: partial.\n"), std::string::npos) << r.out;
    // Parts of an Office package are normally compressed, so the values are searched in the
    // expanded content; a search of the file as it stands could miss one that is still there.
    std::string expanded = testing::expanded_package(testing::read_file(work / "oculto_clean.docx"));
    for (const auto& value : testing::HIDDEN_DOCX_VALUES()) EXPECT_EQ(expanded.find(value), std::string::npos) << value;
    std::set<std::string> left = keys_of(work / "oculto_clean.docx");
    EXPECT_TRUE(left.count("external_link"));
    EXPECT_TRUE(left.count("embedded_object"));
    // These keys must disappear, while the two checked above have to stay visible. Losing them
    // from the list would hide the reason why the result is partial.
    for (const char* gone : {"comment_author", "revision_author", "template", "mail_merge_source", "document_variable",
                             "printer_settings", "custom_xml", "digital_signature", "embedded_document"})
        EXPECT_FALSE(left.count(gone)) << gone;
    expect_nothing_left_behind();
}

TEST_F(Flows, PdfDataBeyondInfoIsShownAndCleaned) {
    fs::path original = work / "anotado.pdf";
    std::string xmp = testing::xmp_packet("<dc:creator><rdf:Seq><rdf:li>Caio Prado</rdf:li></rdf:Seq></dc:creator>");
    // References follow the order of this list. The page is object 3 and points to the annotations
    // 4 and 5, the metadata 6 and the form 9; the catalog leads to the file entry 7 and through it
    // to the attached data 8. A new object belongs at the end, or the numbers must be changed.
    testing::write_file(
        original,
        testing::make_pdf({
            "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << /Names [(plano.xlsx) 7 0 R] >> >> >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Annots [4 0 R 5 0 R] /Metadata 6 0 R "
            "/PieceInfo << /Editor << /Private (Bia Lima) >> >> /Resources << /XObject << /Fx 9 0 R >> >> >>",
            "<< /Type /Annot /Subtype /Text /Rect [0 0 5 5] /T (Ana Souza) /M (D:20240301090000Z) /Contents (ok) >>",
            "<< /Type /Annot /Subtype /Widget /FT /Tx /Rect [0 0 5 5] /T (campo_nome) >>",
            "<< /Type /Metadata /Subtype /XML /Length " + std::to_string(xmp.size()) + " >>\nstream\n" + xmp +
                "\nendstream",
            "<< /Type /Filespec /F (plano.xlsx) /EF << /F 8 0 R >> >>",
            "<< /Type /EmbeddedFile /Params << /ModDate (D:20240301) >> /Length 5 >>\nstream\nplano\nendstream",
            "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /PTEX.FileName (/home/ana/figuras/grafico.pdf) /Length 0 "
            ">>\nstream\n\nendstream",
        }));
    auto before = run({"analyze", original.string()});
    ASSERT_EQ(before.status, 0) << before.err;
    // The page counts twice in the last line, once for its metadata stream and once for its
    // PieceInfo entry.
    for (const char* line :
         {"  Autor de comentário: Ana Souza  [Potencialmente identificável]",
          "  Arquivo de origem: /home/ana/figuras/grafico.pdf  [CRÍTICO: caminho de arquivo de origem]",
          "  Arquivo anexado: plano.xlsx (D:20240301)  [Potencialmente identificável]",
          "  Metadados de objetos: objeto 3, objeto 3 (PieceInfo)"})
        EXPECT_NE(before.out.find(line), std::string::npos) << line << "\n" << before.out;

    auto r = run({"clean", original.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Verificação pós-limpeza: partial.\n"), std::string::npos) << r.out;  // the attachment stays
    std::set<std::string> left = keys_of(work / "anotado_clean.pdf");
    EXPECT_TRUE(left.count("embedded_file"));
    for (const char* gone : {"comment_author", "source_file", "object_metadata"})
        EXPECT_FALSE(left.count(gone)) << gone;
    // qpdf writes the copy in its readable form with streams expanded and no object streams, so
    // that the plain searches below reach the content. The result goes outside work, away from the
    // files the program made.
    ChildResult q = run_child({"qpdf", "--qdf", "--object-streams=disable", (work / "anotado_clean.pdf").string(),
                               (dir / "aberto.pdf").string()},
                              {}, 60);
    std::string opened = testing::read_file(dir / "aberto.pdf");
    for (const char* value : {"Ana Souza", "Bia Lima", "Caio Prado", "grafico.pdf", "D:20240301090000Z"})
        EXPECT_EQ(opened.find(value), std::string::npos) << value;
    // The key /T holds the author in a text annotation but the field name in a form widget, so
    // cleaning has to look at the subtype before it drops the entry.
    EXPECT_NE(opened.find("/T (campo_nome)"), std::string::npos);  // a form field keeps its name
    expect_nothing_left_behind();
}

TEST_F(Flows, ContentUnderAnotherImageExtensionIsCleanedAsWhatItIs) {
    fs::path original = work / "foto.png";  // a JPEG
    // Made under its true extension and renamed afterwards, so the tags are written to a file
    // whose name and content agree.
    samples()[0].make(work / "foto.jpg");
    fs::rename(work / "foto.jpg", original);
    auto r = run({"clean", original.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "Limpeza concluída: foto_clean.png");
    EXPECT_FALSE(keys_of(work / "foto_clean.png").count("author"));
    expect_nothing_left_behind();
}

TEST_F(Flows, TemplatesAndMacroDocumentsAreCleanedAsTheirBaseFormat) {
    const std::string word_main = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
    struct Case {
        const char* name;
        std::string content_type;
        std::vector<std::pair<std::string, std::string>> extra;
        const char* status;
    } cases[] = {
        {"modelo.dotx",
         "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml",
         {},
         "clean"},
        // Under the plain extension too: ExifTool names the content, we keep the name.
        {"modelo_disfarcado.docx",
         "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml",
         {},
         "clean"},
        {"macros.docm",
         "application/vnd.ms-word.document.macroEnabled.main+xml",
         {{"word/vbaProject.bin", "projeto VBA"}},
         "partial"},
    };
    // The packages start as the same ordinary document and differ in the declared type of the main
    // part, plus a macro part in the last case. The extension decides nothing: the second case is
    // a template under a plain .docx name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string package =
            testing::make_office("docx", testing::core_xml("<dc:creator>Ana</dc:creator>"), "", c.extra);
        fs::path original = work / c.name;
        // The main part's content type decides what the package is.
        zip::Archive archive = zip::read_bytes(package);
        std::string& types = archive.data.at("[Content_Types].xml");
        // The ordinary type has to be present in the list, since replace throws when find returns
        // no position. The reference leads into the archive, so the change is already there when
        // the entries are collected.
        types.replace(types.find(word_main), word_main.size(), c.content_type);
        // Rebuilt in the order of the archive's names, which keeps the parts where they were.
        std::vector<std::pair<std::string, std::string>> entries;
        for (const auto& name : archive.names) entries.emplace_back(name, archive.data.at(name));
        testing::write_file(original, zip::build(entries));
        std::set<std::string> before = keys_of(original);
        EXPECT_TRUE(before.count("author"));
        auto r = run({"clean", original.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        auto [stem, ext] = std::pair{original.stem().string(), original.extension().string()};
        fs::path copy = work / (stem + "_clean" + ext);
        EXPECT_NE(r.out.find("Verificação pós-limpeza: " + std::string(c.status) + ".\n"), std::string::npos) << r.out;
        EXPECT_FALSE(keys_of(copy).count("author"));
        // The macro part stays in the copy, so it must still be shown as an embedded object; the
        // author is gone all the same.
        if (std::string(c.status) == "partial") {
            EXPECT_TRUE(keys_of(copy).count("embedded_object"));  // macros shown
        }
    }
    expect_nothing_left_behind();
}

TEST_F(Flows, PicturesInsideDocumentsAreShownAndStripped) {
    std::string photo = testing::jpeg_with_metadata();
    fs::path docx = work / "fotos.docx";
    // One under media/, one where only its content says it is a picture.
    testing::write_file(docx,
                        testing::make_office("docx", testing::core_xml(""), "",
                                             {{"word/media/image1.jpeg", photo}, {"word/outros/anexo.dat", photo}}));
    fs::path pdf = work / "fotos.pdf";
    // A DCTDecode stream is a complete JPEG, so the photo goes in byte for byte together with its
    // metadata. The stated length must match its size.
    testing::write_file(
        pdf, testing::make_pdf({
                 "<< /Type /Catalog /Pages 2 0 R >>",
                 "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 16 8] /Resources << /XObject << /Im1 4 0 R >> >> >>",
                 "<< /Type /XObject /Subtype /Image /Width 16 /Height 8 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
                 "/Filter /DCTDecode /Length " +
                     std::to_string(photo.size()) + " >>\nstream\n" + photo + "\nendstream",
             }));
    struct Case {
        fs::path original;
        std::string location_line;
    } cases[] = {
        {docx, "  Imagem incorporada: localização GPS: word/media/image1.jpeg, word/outros/anexo.dat"},
        {pdf, "  Imagem incorporada: localização GPS: imagem (objeto 4)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.original.filename());
        auto before = run({"analyze", c.original.string()});
        ASSERT_EQ(before.status, 0) << before.err;
        EXPECT_NE(before.out.find(c.location_line), std::string::npos) << before.out;
        EXPECT_NE(before.out.find("  Imagem incorporada: câmera e número de série: "), std::string::npos);
        auto r = run({"clean", c.original.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("Verificação pós-limpeza: clean.\n"), std::string::npos) << r.out;
        fs::path copy = work / (c.original.stem().string() + "_clean" + c.original.extension().string());
        // A key with this prefix would mean that a picture in the copy still carries metadata of
        // its own, separate from that of the document.
        for (const auto& key : keys_of(copy)) EXPECT_EQ(key.rfind("embedded_image_", 0), std::string::npos) << key;
        // The package has to be expanded before the search, while the JPEG in the PDF lies in its
        // stream as it is and can be searched directly.
        std::string bytes = c.original.extension() == ".docx" ? testing::expanded_package(testing::read_file(copy))
                                                              : testing::read_file(copy);
        for (const char* gone : {"Ana Souza", "SN-0042", "Canon"})
            EXPECT_EQ(bytes.find(gone), std::string::npos) << gone;
        // Shows that the pictures were stripped selectively: dropping the whole picture, or
        // everything but its pixels, would pass the searches above but fail here.
        EXPECT_NE(bytes.find("Perfil Teste"), std::string::npos);  // the colour profile stays
    }
    expect_nothing_left_behind();
}

}  // namespace
}  // namespace skarvelin
