/*
 * Pins down the exact wording of the plain-text reports: a result is filled in by hand, rendered
 * with a constant clock and compared with the whole expected string, so one changed space, line
 * break or accent fails the test. Metadata passes through classify first, which supplies the
 * labels and severities that the renderers print. The analysis, cleaning and batch reports share
 * one frame, RULE around the title and FOOT at the end, so a new frame is a change to those
 * constants. Sizes have their own table because the analysis header prints them.
 */
#include "core/reports.hpp"

#include <gtest/gtest.h>

#include "core/analyzer.hpp"

namespace skarvelin {
namespace {

// The renderers take the clock as an argument and print its text unchanged; with the real time the
// whole-string comparisons could not hold.
std::string fixed_now() { return "2026-01-02 03:04:05"; }

const std::string RULE(60, '=');
// Has to stay below RULE, which it is built from: constants of one source file are initialised in
// the order they are written.
const std::string FOOT =
    RULE + "\nProcessado 100% localmente pelo Skarvelin. Seus arquivos não saem deste dispositivo.\n" + RULE + "\n";

// The unit is chosen before rounding: 1048575 / 1024 is 1023.999, still KB, and rounds to "1024,0
// KB". Whole bytes have no decimal, larger units have one after a comma, and GB is the last unit,
// so 5 << 40 bytes are 5 * 1024 = 5120 GB.
TEST(Reports, SizeText) {
    struct Case {
        std::uint64_t bytes;
        const char* text;
    } cases[] = {{0, "0 B"},
                 {1023, "1023 B"},
                 {1024, "1,0 KB"},
                 {1536, "1,5 KB"},
                 {1048575, "1024,0 KB"},
                 {1048576, "1,0 MB"},
                 {2147483648ULL, "2,0 GB"},
                 {5ULL << 40, "5120,0 GB"}};
    for (const auto& c : cases) EXPECT_EQ(size_text(c.bytes), c.text);
}

TEST(Reports, AnalysisWithoutFields) {
    AnalysisResult r;
    r.file = {"/x/vazio.pdf", Format::PDF, 1536, "application/pdf"};
    EXPECT_EQ(render_analysis_txt(r, fixed_now),
              RULE + "\n  RELATÓRIO DE METADADOS - SKARVELIN\n" + RULE +
                  "\n\nArquivo: vazio.pdf\nFormato: PDF · 1,5 KB\nData da análise: 2026-01-02 03:04:05\n\n"
                  "0 metadados encontrados, 0 potencialmente identificáveis, 0 críticos.\n\n"
                  "Nenhum metadado encontrado.\n\n" +
                  FOOT);
}

TEST(Reports, AnalysisSectionsNotesAndGpsLine) {
    AnalysisResult r;
    r.file = {"/x/foto.jpg", Format::JPEG, 10, "image/jpeg"};
    // Five tags make three counted fields: the two GPS tags merge into one place, next to the
    // author and the share, while the MIME type goes to the separate technical line. The decimal
    // line is 22 + 54/60 + 30/3600 = 22.908333, negative for south, and 43 + 11/60 + 47/3600 =
    // 43.196389, negative for west.
    r.fields = classify({{"Composite:GPSPosition", RawValue("22 deg 54' 30.00\" S, 43 deg 11' 47.00\" W")},
                         {"GPS:GPSLatitude", RawValue("22 deg 54' 30.00\" S")},
                         {"IFD0:Artist", RawValue("Ana")},
                         {"XMP-foo:Share", RawValue("\\\\srv\\docs\\a")},
                         {"File:MIMEType", RawValue("image/jpeg")}},
                        Format::JPEG);
    // The critical share is printed ahead of the author although its tag comes later in the input.
    EXPECT_EQ(render_analysis_txt(r, fixed_now),
              RULE + "\n  RELATÓRIO DE METADADOS - SKARVELIN\n" + RULE +
                  "\n\nArquivo: foto.jpg\nFormato: JPEG · 10 B\nData da análise: 2026-01-02 03:04:05\n\n"
                  "3 metadados encontrados, 3 potencialmente identificáveis, 1 críticos.\n"
                  "Além desses, 1 dado técnico do próprio arquivo (tipo, tamanho, dimensões…).\n\n"
                  "POTENCIALMENTE IDENTIFICÁVEIS\n"
                  "  Compartilhamento de rede de origem: \\\\srv\\docs\\a  [CRÍTICO: caminho de arquivo de origem]\n"
                  "  Autor: Ana  [Potencialmente identificável]\n\n"
                  "LOCALIZAÇÃO\n"
                  "  Localização (GPS): 22°54′30″ S, 43°11′47″ O  [Potencialmente identificável]\n"
                  "    Coordenadas decimais: -22.908333, -43.196389\n\n"
                  "INFORMAÇÕES TÉCNICAS\n"
                  "  Tipo (MIME): image/jpeg\n\n" +
                  FOOT);
}

TEST(Reports, Sanitization) {
    SanitizationResult s;
    s.original = "/x/doc.pdf";
    s.output = "/tmp/ws/doc_clean.pdf";
    s.before.fields = classify({{"PDF:Author", RawValue("Ana")}, {"PDF:Title", RawValue("T")}}, Format::PDF);
    // The owner is absent from the original's fields, so it has no line under ANTES -> DEPOIS; it
    // shows up among the remaining fields and in the listing of the copy.
    s.after.fields = classify({{"XMP-xmpRights:Owner", RawValue("Bia")}}, Format::PDF);
    s.removed = {"author", "title"};
    s.remaining_identifying = {"owner"};
    s.status = SanitizeStatus::PARTIAL;
    s.message = "Limpeza concluída; alguns campos identificáveis não puderam ser removidos.";
    EXPECT_EQ(render_sanitization_txt(s, fixed_now),
              RULE + "\n  RELATÓRIO DE LIMPEZA - SKARVELIN\n" + RULE +
                  "\n\nOriginal: doc.pdf\nCópia limpa: doc_clean.pdf\nData: 2026-01-02 03:04:05\n"
                  "Resultado: Limpeza concluída; alguns campos identificáveis não puderam ser removidos.\n"
                  "2 campos removidos, 1 deles potencialmente identificáveis.\n\n"
                  "ANTES -> DEPOIS\n  Autor: Ana -> (removido)\n  Título: T -> (removido)\n\n"
                  "CAMPOS QUE PERMANECERAM\n  Proprietário: Bia\n\n"
                  "METADADOS NA CÓPIA LIMPA\n\n"
                  "POTENCIALMENTE IDENTIFICÁVEIS\n  Proprietário: Bia  [Potencialmente identificável]\n\n" +
                  FOOT);
    // Reuses the result with an empty copy. The listing keeps its heading and says "(nenhum)",
    // while the section on remaining fields disappears with its heading.
    s.after.fields.clear();
    s.remaining_identifying.clear();
    std::string text = render_sanitization_txt(s, fixed_now);
    EXPECT_NE(text.find("METADADOS NA CÓPIA LIMPA\n\n  (nenhum)\n\n" + RULE), std::string::npos);
    EXPECT_EQ(text.find("CAMPOS QUE PERMANECERAM"), std::string::npos);
}

TEST(Reports, Batch) {
    BatchResult b;
    b.root = "/home/u/fotos";
    // One item for each way a name or outcome is printed. Paths under the root are shown relative
    // to it, and d.txt, which lies outside, by its file name alone. Analisados counts the cleaned
    // and the failed item, 1 + 1 = 2; the pending one is counted on the cancellation line and the
    // ignored one on its own. The technical detail "FileAccessError: x" stays out of the report.
    b.items = {{"/home/u/fotos/sub/a.jpg", Format::JPEG, BatchItemStatus::CLEANED, Path("/o/a.jpg"), "", ""},
               {"/home/u/fotos/b.pdf", Format::PDF, BatchItemStatus::FAILED, std::nullopt,
                "Não foi possível acessar este arquivo.", "FileAccessError: x"},
               {"/home/u/fotos/c.pdf", Format::PDF, BatchItemStatus::PENDING, std::nullopt, "", ""},
               {"/elsewhere/d.txt", std::nullopt, BatchItemStatus::IGNORED, std::nullopt,
                "Formato não suportado no momento", ""}};
    b.cancelled = true;
    b.output_dir = Path("/home/u/fotos/Skarvelin_Clean");
    EXPECT_EQ(render_batch_txt(b, fixed_now),
              RULE + "\n  RELATÓRIO DE LIMPEZA EM LOTE - SKARVELIN\n" + RULE +
                  "\n\nPasta: fotos\nData: 2026-01-02 03:04:05\nAnalisados: 2\nSanitizados: 1\n"
                  "Já estavam limpos: 0\nExigem atenção: 0\nCom erro: 1\nNão suportados / ignorados: 1\n"
                  "Pasta de saída: Skarvelin_Clean\nCancelado pelo usuário; não processados: 1\n\n"
                  "RESULTADOS POR ARQUIVO\n\n"
                  "  sub/a.jpg: sanitizado\n"
                  "  b.pdf: erro - Não foi possível acessar este arquivo.\n"
                  "  c.pdf: não processado\n"
                  "  d.txt: ignorado - Formato não suportado no momento\n\n" +
                  FOOT);
}

}  // namespace
}  // namespace skarvelin
