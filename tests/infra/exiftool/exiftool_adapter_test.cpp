#include "infra/exiftool/exiftool_adapter.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <functional>
#include <map>

#include "core/errors.hpp"
#include "core/text.hpp"
#include "infra/images/image_handler.hpp"
#include "support/failure.hpp"
#include "support/fixtures.hpp"

namespace skarvelin {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// The real ExifTool through both modes of the adapter.
class RealExifTool : public ::testing::TestWithParam<ExifToolMode> {
protected:
    ExifToolAdapter exiftool{testing::dev_exiftool(), 60.0, GetParam()};
    TempDir dir;
};

INSTANTIATE_TEST_SUITE_P(BothModes, RealExifTool, ::testing::Values(ExifToolMode::PerCall, ExifToolMode::Sessions),
                         [](const auto& info) {
                             return std::string(info.param == ExifToolMode::Sessions ? "Sessions" : "PerCall");
                         });

TEST_P(RealExifTool, WrittenTagsReadBackAsGroupTagKeys) {
    fs::path jpg = dir / "foto.jpg";
    testing::write_file(jpg, testing::tiny_jpeg());
    exiftool.write_tags(jpg, {{"IFD0:Artist", "Ana Souza"},
                              {"IFD0:Copyright", "Foto de teste"},
                              {"XMP-dc:Rights", "Direitos\tcom tab"},
                              {"GPS:GPSLatitude", "22.9"},
                              {"GPS:GPSLatitudeRef", "S"}});
    RawTags tags = exiftool.read(jpg);
    EXPECT_EQ(tags.front().first, "SourceFile");
    EXPECT_EQ(testing::tag_text(tags, "IFD0:Artist"), "Ana Souza");
    EXPECT_EQ(testing::tag_text(tags, "IFD0:Copyright"), "Foto de teste");
    EXPECT_EQ(testing::tag_text(tags, "XMP-dc:Rights"), "Direitos\tcom tab");
    EXPECT_NE(testing::find_tag(tags, "GPS:GPSLatitude"), nullptr);
    EXPECT_EQ(testing::tag_text(tags, "File:MIMEType"), "image/jpeg");
    EXPECT_EQ(exiftool.file_type(jpg), "JPEG");

    exiftool.write_tags(jpg, {{"IFD0:Artist", std::nullopt}});
    EXPECT_EQ(testing::find_tag(exiftool.read(jpg), "IFD0:Artist"), nullptr);
}

// Pictures are stripped by our own allow-list; ExifTool reads the result.
TEST_P(RealExifTool, StrippedJpegKeepsColourProfileAndOrientation) {
    fs::path jpg = dir / "foto.jpg";
    testing::write_file(jpg, testing::tiny_jpeg(8, 8, testing::tiny_icc_profile("Perfil Teste")));
    exiftool.write_tags(jpg, {{"IFD0:Artist", "Ana"},
                              {"IFD0:Orientation", "Rotate 90 CW"},
                              {"GPS:GPSLatitude", "22.9"},
                              {"XMP-dc:Creator", "Ana"}});
    RawTags before = exiftool.read(jpg);
    ASSERT_EQ(testing::tag_text(before, "ICC_Profile:ProfileDescription"), "Perfil Teste");
    ASSERT_EQ(testing::tag_text(before, "IFD0:Orientation"), "Rotate 90 CW");

    ImageHandler(exiftool).strip(jpg, Format::JPEG);
    RawTags after = exiftool.read(jpg);
    EXPECT_EQ(testing::find_tag(after, "IFD0:Artist"), nullptr);
    EXPECT_EQ(testing::find_tag(after, "GPS:GPSLatitude"), nullptr);
    EXPECT_EQ(testing::find_tag(after, "XMP-dc:Creator"), nullptr);
    EXPECT_EQ(testing::tag_text(after, "ICC_Profile:ProfileDescription"), "Perfil Teste");
    EXPECT_EQ(testing::tag_text(after, "IFD0:Orientation"), "Rotate 90 CW");
}

TEST_P(RealExifTool, StrippedPngHasNoTextChunks) {
    fs::path png = dir / "img.png";
    testing::write_file(png, testing::tiny_png(4, 4, {{"Author", "Ana"}, {"Comment", "nota"}}));
    EXPECT_EQ(testing::tag_text(exiftool.read(png), "PNG:Author"), "Ana");
    ImageHandler(exiftool).strip(png, Format::PNG);
    RawTags after = exiftool.read(png);
    EXPECT_EQ(testing::find_tag(after, "PNG:Author"), nullptr);
    EXPECT_EQ(testing::find_tag(after, "PNG:Comment"), nullptr);
    EXPECT_EQ(exiftool.file_type(png), "PNG");
}

TEST_P(RealExifTool, FileNameStartingWithDashIsAFileName) {
    fs::path jpg = dir / "-ver.jpg";
    testing::write_file(jpg, testing::tiny_jpeg());
    exiftool.write_tags(jpg, {{"IFD0:Artist", "Ana"}});
    EXPECT_EQ(testing::tag_text(exiftool.read(jpg), "IFD0:Artist"), "Ana");
}

TEST_P(RealExifTool, DamagedFileIsProtectedOrCorrupt) {
    fs::path bad = dir / "ruido.bin";
    testing::write_file(bad, std::string("\x01\x02\x03 not a known format at all \x04\x05"));
    try {
        exiftool.read(bad);
        FAIL();
    } catch (const ProtectedOrCorruptError& e) {
        EXPECT_STREQ(e.what(), "Unknown file type");
    }
}

TEST_P(RealExifTool, FileTypeOfOtherKinds) {
    fs::path txt = dir / "nota.txt";
    testing::write_file(txt, "apenas texto\n");
    EXPECT_EQ(exiftool.file_type(txt), "TXT");
    fs::path zip = dir / "pacote.zip";
    testing::write_file(zip, testing::make_zip({{"a.txt", "a"}}));
    EXPECT_EQ(exiftool.file_type(zip), "ZIP");
    for (const char* kind : {"docx", "xlsx", "pptx"}) {
        fs::path doc = dir / (std::string("doc.") + kind);
        testing::write_file(doc, testing::make_office(kind, testing::core_xml("<dc:creator>Ana</dc:creator>"), ""));
        EXPECT_EQ(exiftool.file_type(doc), text::to_upper(kind));
    }
}

TEST_P(RealExifTool, MissingOrUnreadableInput) {
    try {
        exiftool.read(dir / "nada.jpg");
        FAIL();
    } catch (const FileAccessError& e) {
        EXPECT_STREQ(e.what(), "Arquivo não encontrado ou não é um arquivo regular: nada.jpg");
    }
    EXPECT_THROW(exiftool.file_type(dir.path()), FileAccessError);
}


TEST(ExifToolArguments, RefusedBeforeAnyChildStarts) {
    // A location that cannot run proves that nothing was started.
    ExifToolAdapter adapter(ExifToolLocation{"/nao/existe/exiftool", {}, {}});
    TempDir dir;
    fs::path f = dir / "a.jpg";
    testing::write_file(f, "x");
    struct Case {
        std::string tag;
        std::optional<std::string> value;
        std::string message;
    } cases[] = {
        {"A:B:C", "x", "Nome de tag inválido: 'A:B:C'"},
        {"IFD0:Copy right", "x", "Nome de tag inválido: 'IFD0:Copy right'"},
        {"IFD0.Copyright", "x", "Nome de tag inválido: 'IFD0.Copyright'"},
        {"it's", "x", "Nome de tag inválido: \"it's\""},
        {"IFD0:Copyright", "linha\nquebra", "Valor contém caracteres de controle ou quebras de linha."},
        {"IFD0:Copyright", std::string("nul\0x", 5), "Valor contém caracteres de controle ou quebras de linha."},
        // "$" alone would accept a final line feed; invalid UTF-8 must not hide one.
        {"IFD0:Copyright\n", "x", "Nome de tag inválido: 'IFD0:Copyright\\n'"},
        {"IFD0:Copyright", "a\xff\nb", "Valor contém caracteres de controle ou quebras de linha."},
        {"IFD0:Copyright", "a\xff", "Valor contém caracteres de controle ou quebras de linha."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        try {
            adapter.write_tags(f, {{"IFD0:Artist", "ok"}, {c.tag, c.value}});
            FAIL();
        } catch (const InvalidValueError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
    EXPECT_NO_THROW(adapter.write_tags(dir / "missing.jpg", {}));
    EXPECT_EQ(testing::read_file(f), "x");
}

TEST(ExifToolArguments, CommandLinesPerOperation) {
    ExifToolLocation loc{"/opt/exiftool_complete/exiftool", {}, {"perl"}};
    auto linux_cmd = build_exiftool_command(Platform::Linux, loc, {"-j", "-G1", "-s", "-q"}, fs::path("-x.jpg"));
    EXPECT_EQ(linux_cmd.argv, (std::vector<std::string>{"perl", "/opt/exiftool_complete/exiftool", "-j", "-G1", "-s",
                                                        "-q", "--", "-x.jpg"}));
    EXPECT_FALSE(linux_cmd.argument_file_content);

    ExifToolLocation win{"C:/et/exiftool.exe", {}, {}};
    auto win_cmd =
        build_exiftool_command(Platform::Windows, win, {"-IFD0:Copyright=Foto de teste", "-overwrite_original"},
                               fs::path("ação.jpg"), "C:/tmp/skarvelin-args-1.txt");
    EXPECT_EQ(win_cmd.argv, (std::vector<std::string>{"C:/et/exiftool.exe", "-charset", "filename=utf8", "-@",
                                                      "C:/tmp/skarvelin-args-1.txt"}));
    EXPECT_EQ(*win_cmd.argument_file_content, "-IFD0:Copyright=Foto de teste\n-overwrite_original\n--\nação.jpg\n");

}

// A stand-in program placed as the ExifTool location, in both modes: each
// operation of the reference per-call mode and of a long-lived session.
class StandIn : public ::testing::TestWithParam<ExifToolMode> {
protected:
    TempDir dir;
    fs::path input = dir / "entrada.jpg";
    void SetUp() override { testing::write_file(input, "x"); }
    bool sessions() const { return GetParam() == ExifToolMode::Sessions; }
    ExifToolAdapter adapter_running(const std::string& perl, double timeout = 10) {
        fs::path script = dir / "exiftool";
        testing::write_file(script, testing::stand_in_exiftool(perl));
        return ExifToolAdapter(ExifToolLocation{script, {}, {"perl"}}, timeout, GetParam());
    }
};

INSTANTIATE_TEST_SUITE_P(BothModes, StandIn, ::testing::Values(ExifToolMode::PerCall, ExifToolMode::Sessions),
                         [](const auto& info) {
                             return std::string(info.param == ExifToolMode::Sessions ? "Sessions" : "PerCall");
                         });

TEST_P(StandIn, FailuresOfTheChild) {
    // A session has no exit status: a child that exits ends the session.
    const std::string died = "ExifTool encerrou inesperadamente.";
    struct Case {
        const char* script;
        std::string per_call;
        std::string session;
    } cases[] = {
        {"print 'not json';", "Saída do ExifTool não pôde ser interpretada.",
         "Saída do ExifTool não pôde ser interpretada."},
        {"", "ExifTool não retornou dados para o arquivo.", "ExifTool não retornou dados para o arquivo."},
        {"print '[]';", "ExifTool não retornou dados para o arquivo.", "ExifTool não retornou dados para o arquivo."},
        {"exit 1;", "ExifTool falhou (código 1).", died},
        {"print STDERR \"  motor quebrado \\n\"; exit 3;", "motor quebrado", died + " motor quebrado"},
        {"print STDERR \"Error: File not found\\n\";", "<no error>", "File not found"},
        // Nesting far beyond any real output is refused, not followed.
        {"print '[' x 20000, ']' x 20000;", "Saída do ExifTool não pôde ser interpretada.",
         "Saída do ExifTool não pôde ser interpretada."},
        {R"(print '[{"SourceFile":"x","A":', '[' x 20000, ']' x 20000, '}]';)",
         "Saída do ExifTool não pôde ser interpretada.", "Saída do ExifTool não pôde ser interpretada."},
        {"print 'a' x (70 * 1024 * 1024);", "Saída do ExifTool grande demais.", "Saída do ExifTool grande demais."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        auto adapter = adapter_running(c.script);
        std::string expected = sessions() ? c.session : c.per_call;
        if (expected == "<no error>") expected = "ExifTool não retornou dados para o arquivo.";
        if (expected == "File not found") expected = "Error: File not found";
        EXPECT_EQ(testing::failure_of<ExifToolError>([&] { adapter.read(input); }), expected);
    }
}

TEST_P(StandIn, ASessionThatFailedIsReplaced) {
    fs::path count = dir / "inicios";
    // Each start appends a line; the second operation of each session dies.
    auto adapter = adapter_running("open(my $f, '>>', '" + count.string() +
                                   "'); print $f \"op\\n\"; close $f;"
                                   " our $n; $n++; exit 1 if $n == 2;"
                                   " print '[{\"SourceFile\":\"x\",\"FileType\":\"JPEG\"}]';");
    EXPECT_EQ(adapter.file_type(input), "JPEG");
    if (sessions()) {
        EXPECT_THROW(adapter.file_type(input), ExifToolError);
        EXPECT_EQ(adapter.file_type(input), "JPEG");  // a fresh session
    }
}

TEST_P(StandIn, ErrorEntryWinsOverTheExitStatus) {
    auto adapter =
        adapter_running(R"(print '[{"SourceFile":"x","ExifTool:Error":"File is damaged"}]'; exit 1 unless $SESSION;)");
    EXPECT_EQ(testing::failure_of<ProtectedOrCorruptError>([&] { adapter.read(input); }), "File is damaged");
}

TEST_P(StandIn, TimeOutKillsTheChild) {
    fs::path pid_file = dir / "pid";
    auto adapter =
        adapter_running("open(my $f, '>', '" + pid_file.string() + "'); print $f $$; close $f; sleep 30;", 0.5);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(testing::failure_of<ExifToolError>([&] { adapter.read(input); }), "ExifTool excedeu o tempo limite.");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    pid_t pid = std::stoi(testing::read_file(pid_file));
    EXPECT_TRUE(testing::process_ended(pid));
}

TEST_P(StandIn, AnEngineThatCannotRunIsNotAnUnsupportedFile) {
    auto adapter = adapter_running("print STDERR \"Can't locate Image/ExifTool.pm in \\@INC\\n\"; exit 2;");
    std::string expected = "Can't locate Image/ExifTool.pm in @INC";
    if (sessions()) expected = "ExifTool encerrou inesperadamente. " + expected;
    EXPECT_EQ(testing::failure_of<ExifToolError>([&] { adapter.file_type(input); }), expected);
}

TEST_P(StandIn, ABackgroundGrandchildEndsWithTheChild) {
    fs::path pid_file = dir / "neto";
    {
        auto adapter =
            adapter_running("if (fork() == 0) { close STDOUT; close STDERR; open(my $f, '>', '" + pid_file.string() +
                            "'); print $f $$; close $f; sleep 60; exit 0; }"
                            " select(undef, undef, undef, 0.3); print '[{\"SourceFile\":\"x\"}]';");
        adapter.read(input);
    }  // a session ends with its adapter
    pid_t pid = std::stoi(testing::read_file(pid_file));
    EXPECT_TRUE(testing::process_ended(pid));
}

TEST_P(StandIn, LargeOutputOnBothStreamsDoesNotDeadlock) {
    auto adapter =
        adapter_running(R"(print STDERR 'e' x 3000000; print '[{"SourceFile":"x","Big":"' . ('a' x 3000000) . '"}]';)");
    RawTags tags = adapter.read(input);
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(std::get<std::string>(tags[1].second.v).size(), 3000000u);
}

TEST_P(StandIn, InvalidUtf8AndCarriageReturnsAreNormalised) {
    auto adapter = adapter_running(R"(binmode STDOUT; print "[{\"SourceFile\":\"x\",\"A\":\"a\xff b\"}]\r\n";)");
    RawTags tags = adapter.read(input);
    EXPECT_EQ(std::get<std::string>(tags[1].second.v), "a\xEF\xBF\xBD b");
    EXPECT_EQ(normalize_child_text("a\r\nb\rc\n"), "a\nb\nc\n");
}

TEST_P(StandIn, WriteNeedsConfirmation) {
    auto unconfirmed = adapter_running("print 'nothing done';");
    EXPECT_EQ(testing::failure_of<ExifToolError>([&] { unconfirmed.write_tags(input, {{"IFD0:Artist", std::nullopt}}); }), "nothing done");
    auto silent = adapter_running("");
    EXPECT_EQ(testing::failure_of<ExifToolError>([&] { silent.write_tags(input, {{"IFD0:Artist", std::nullopt}}); }), "ExifTool não atualizou o arquivo.");
    auto unchanged = adapter_running("print \"    1 image files unchanged\\n\";");
    EXPECT_NO_THROW(unchanged.write_tags(input, {{"IFD0:Artist", "x"}}));
}

TEST_P(StandIn, EachArgumentIsPassedWhole) {
    fs::path args_file = dir / "args";
    auto adapter = adapter_running("open(my $f, '>', '" + args_file.string() +
                                   "'); print $f join(\"\\n\", @ARGV); print \"1 image files updated\";");
    adapter.write_tags(input, {{"IFD0:Copyright", "Foto de teste"}, {"IFD0:Artist", std::nullopt}});
    // Per call "--" ends the options; a session gets the absolute path instead.
    std::string tail = sessions() ? fs::absolute(input).string() : "--\n" + input.string();
    EXPECT_EQ(testing::read_file(args_file),
              "-IFD0:Copyright=Foto de teste\n-IFD0:Artist=\n-overwrite_original\n" + tail);
}

TEST(ExifToolModes, SessionsUnlessTurnedOffOrOnWindows) {
    EXPECT_EQ(default_exiftool_mode(Platform::Linux, std::nullopt), ExifToolMode::Sessions);
    EXPECT_EQ(default_exiftool_mode(Platform::MacOS, std::string("1")), ExifToolMode::Sessions);
    EXPECT_EQ(default_exiftool_mode(Platform::Linux, std::string("0")), ExifToolMode::PerCall);
    EXPECT_EQ(default_exiftool_mode(Platform::Windows, std::nullopt), ExifToolMode::PerCall);
}

TEST(ExifToolStart, MissingProgramIsAnExifToolError) {
    TempDir dir;
    testing::write_file(dir / "a.jpg", "x");
    ExifToolAdapter adapter(ExifToolLocation{"/nao/existe/exiftool", {}, {}});
    std::string message = testing::failure_of<ExifToolError>([&] { adapter.read(dir / "a.jpg"); });
    EXPECT_EQ(message.rfind("ExifTool não pôde ser executado: ", 0), 0u) << message;
}

TEST(ImageHandlerRules, KeysBecomeTheirExactTagsInFirstPositions) {
    FieldWrites tags =
        ImageHandler::exact_tags({{"copyright", "A"}, {"serial_number", std::nullopt}, {"copyright", "B"}});
    EXPECT_EQ(tags, (FieldWrites{{"IFD0:Copyright", "B"},
                                 {"XMP-dc:Rights", "B"},
                                 {"PNG:Copyright", "B"},
                                 {"IPTC:CopyrightNotice", "B"},
                                 {"ExifIFD:SerialNumber", std::nullopt},
                                 {"ExifIFD:LensSerialNumber", std::nullopt}}));
}

}  // namespace
}  // namespace skarvelin
