// Films and sound end to end through the built program, on files made by
// ffmpeg and tagged by ExifTool: what the analysis finds, that the clean copy
// keeps none of it, and that the media is the same (every compressed packet
// of a film, the decoded samples of a sound file).
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <stdexcept>

#include "support/fixtures.hpp"
#include "support/media.hpp"

namespace skarvelin {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

struct Case {
    const char* extension;
    std::set<std::string> found;  // keys the analysis shows and cleaning removes
};

const std::set<std::string> FILMED = {
    "author",      "title",        "comment",      "copyright",   "gps_position",
    "camera_make", "camera_model", "creator_tool", "create_date", "movie_header_date"};
// ffmpeg writes a Vorbis comment's "comment" as its description.
const std::set<std::string> TAGGED = {"author", "title", "description", "copyright", "album", "lyrics", "create_date"};

const Case CASES[] = {
    {"mp4", FILMED},
    {"mov", FILMED},
    // 3GPP's own user data has no comment.
    {"3gp",
     {"author", "title", "copyright", "gps_position", "camera_make", "camera_model", "creator_tool", "create_date",
      "movie_header_date"}},
    {"m4a", {"author", "title", "comment", "copyright", "attached_picture", "create_date"}},
    // ffmpeg writes MP3 lyrics as a text of the user's, which the analysis calls a comment.
    {"mp3", {"author", "title", "comment", "copyright", "album", "attached_picture", "create_date"}},
    {"flac", {"author", "title", "description", "copyright", "album", "lyrics", "attached_picture", "create_date"}},
    {"ogg", TAGGED},
    {"opus", TAGGED},
    {"wav", {"author", "title", "comment", "copyright", "recording_device", "create_date"}},
    {"aiff", {"author", "title", "comment", "copyright", "album"}},
};

TEST(MediaFormats, AnalysisFindsWhatTheCleanCopyNoLongerHoldsAndTheMediaStays) {
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.extension);
        TempDir dir;
        fs::path original = dir / (std::string("gravacao.") + c.extension);
        testing::write_file(original, testing::media_with_metadata(c.extension));

        auto run = testing::clean_through_program(original);
        for (const auto& key : c.found) EXPECT_TRUE(run.found.count(key)) << key;
        EXPECT_NE(run.cleaned.out.find("Verificação pós-limpeza: clean."), std::string::npos) << run.cleaned.out;
        ASSERT_TRUE(fs::exists(run.copy));

        std::string bytes = testing::read_file(run.copy);
        for (const auto& value : testing::HIDDEN_MEDIA_VALUES())
            EXPECT_EQ(bytes.find(value), std::string::npos) << value;
        for (const auto& key : run.left) EXPECT_FALSE(c.found.count(key)) << key << " stayed";
        EXPECT_EQ(testing::media_fingerprint(run.copy), testing::media_fingerprint(original));
    }
}

// Most MP3s are encoded by LAME, whose name stays in the first frame: it is
// part of the sound, shown as such, and no remnant. The copy, which keeps no
// tag, is still read by ExifTool.
TEST(MediaFormats, AnMp3EncodedByLameWithBothTagVersionsIsCleaned) {
    TempDir dir;
    fs::path original = dir / "musica.mp3";
    testing::write_file(original, testing::lame_mp3_with_tags());

    auto run = testing::clean_through_program(original);
    for (const char* key : {"author", "title", "album", "comment"}) EXPECT_TRUE(run.found.count(key)) << key;
    EXPECT_NE(run.cleaned.out.find("Verificação pós-limpeza: clean."), std::string::npos) << run.cleaned.out;
    std::string bytes = testing::read_file(run.copy);
    for (const char* value : {"Ana Souza", "Aniversário", "/home/ana"})
        EXPECT_EQ(bytes.find(value), std::string::npos) << value;
    ASSERT_GT(bytes.size(), 128u);
    EXPECT_NE(bytes.substr(bytes.size() - 128, 3), "TAG") << "the ID3v1 tag stayed";
    EXPECT_EQ(bytes.substr(0, 10), std::string("ID3\x04\0\0\0\0\0\0", 10)) << "an empty tag header comes first";
    EXPECT_EQ(testing::media_fingerprint(run.copy), testing::media_fingerprint(original));

    auto report = testing::run_program({"analyze", run.copy.string()});
    EXPECT_EQ(report.status, 0) << report.err;
    EXPECT_NE(report.out.find("Biblioteca de codificação: LAME3.100\n"), std::string::npos) << report.out;
    EXPECT_EQ(report.out.find("\\x"), std::string::npos) << report.out;
}

// An audiobook's chapters are a text track: the book's own words, which stay.
TEST(MediaFormats, AnAudiobookWithChaptersIsCleanedAndKeepsItsChapters) {
    TempDir dir;
    fs::path original = dir / "livro.m4b";
    testing::write_file(original, testing::audiobook_with_chapters());

    auto run = testing::clean_through_program(original);
    EXPECT_TRUE(run.found.count("author"));
    EXPECT_NE(run.cleaned.out.find("Verificação pós-limpeza: clean."), std::string::npos) << run.cleaned.out;
    std::string bytes = testing::read_file(run.copy);
    EXPECT_EQ(bytes.find("Ana Souza"), std::string::npos);
    for (const char* chapter : {"Capítulo 1", "Capítulo 2"}) EXPECT_NE(bytes.find(chapter), std::string::npos);
    EXPECT_EQ(testing::media_fingerprint(run.copy), testing::media_fingerprint(original));
}

// The header dates a film cannot lose are set to zero, which the analysis
// does not show as a date; the dates ExifTool can delete are gone.
TEST(MediaFormats, AFilmsHeaderDatesAreZeroedNotLeft) {
    TempDir dir;
    fs::path film = dir / "video.mp4";
    testing::write_file(film, testing::media_with_metadata("mp4"));
    auto cleaned = testing::run_program({"clean", film.string()});
    ASSERT_EQ(cleaned.status, 0) << cleaned.out << cleaned.err;
    ChildResult dates =
        testing::exiftool({"-s", "-s", "-s", "-a", "-QuickTime:CreateDate", "-QuickTime:TrackCreateDate",
                           "-QuickTime:MediaCreateDate", "--", (dir / "video_clean.mp4").string()});
    ASSERT_EQ(dates.status, 0) << dates.err;
    EXPECT_NE(dates.out.find("0000:00:00 00:00:00"), std::string::npos) << dates.out;
    EXPECT_EQ(dates.out.find("2024"), std::string::npos) << dates.out;
}

// An action camera's GPS track is found by the analysis and leaves the copy,
// its samples with it, while every packet of sound and picture stays.
TEST(MediaFormats, ATrackOfTimedMetadataIsFoundAndRemoved) {
    TempDir dir;
    fs::path film = dir / "gopro.mp4";
    testing::write_file(film, testing::film_with_timed_metadata());
    auto analysis = testing::run_program({"analyze", "--json", film.string()});
    ASSERT_EQ(analysis.status, 0) << analysis.err;
    EXPECT_TRUE(testing::keys_in(analysis.out).count("timed_metadata")) << analysis.out;
    EXPECT_NE(analysis.out.find("faixa 9 (gpmd, 1 amostra)"), std::string::npos) << analysis.out;

    auto cleaned = testing::run_program({"clean", film.string()});
    ASSERT_EQ(cleaned.status, 0) << cleaned.out << cleaned.err;
    EXPECT_NE(cleaned.out.find("Verificação pós-limpeza: clean."), std::string::npos) << cleaned.out;
    fs::path copy = dir / "gopro_clean.mp4";
    std::string bytes = testing::read_file(copy);
    for (const char* value : {"Ana Souza", "SN-0042", "-22.9000", "gpmd"})
        EXPECT_EQ(bytes.find(value), std::string::npos) << value;
    EXPECT_FALSE(
        testing::keys_in(testing::run_program({"analyze", "--json", copy.string()}).out).count("timed_metadata"));
    EXPECT_EQ(testing::media_fingerprint(copy), testing::media_fingerprint(film));
}

// A drone's flight record written as subtitles is timed metadata and leaves
// the copy; captions are the film's own words and stay.
// Phones and live recorders write fragmented films: the samples, timed
// metadata included, live in movie fragments after an empty index.
TEST(MediaFormats, ATimedMetadataTrackInMovieFragmentsIsFoundAndRemoved) {
    TempDir dir;
    fs::path film = dir / "fragmentado.mp4";
    testing::write_file(film, testing::fragmented_film_with_timed_metadata());

    auto analysis = testing::run_program({"analyze", "--json", film.string()});
    ASSERT_EQ(analysis.status, 0) << analysis.err;
    EXPECT_NE(analysis.out.find("faixa 9 (gpmd, 1 amostra)"), std::string::npos) << analysis.out;

    auto run = testing::clean_through_program(film);
    EXPECT_NE(run.cleaned.out.find("Verificação pós-limpeza: clean."), std::string::npos) << run.cleaned.out;
    std::string bytes = testing::read_file(run.copy);
    for (const char* value : {"Ana Souza", "SN-0042", "-22.9000", "gpmd"})
        EXPECT_EQ(bytes.find(value), std::string::npos) << value;
    // The track's fragment went with its track; the film's own stay.
    auto count = [](const std::string& in, const std::string& what) {
        std::size_t n = 0;
        for (auto at = in.find(what); at != std::string::npos; at = in.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count(bytes, "traf") + 1, count(testing::read_file(film), "traf"));
    EXPECT_FALSE(run.left.count("timed_metadata"));
    EXPECT_EQ(testing::media_fingerprint(run.copy), testing::media_fingerprint(film));
}

TEST(MediaFormats, SubtitlesThatAreAFlightRecordAreRemovedAndCaptionsStay) {
    struct Case {
        const char* text;
        bool record;
    } cases[] = {
        {"F/2.8, SS 320, ISO 100, EV 0, GPS (-43.2000, -22.9000, 19), D 24.64m, H 10.00m", true},
        {"FrameCnt: 1 [iso : 100] [latitude: -22.900000] [longitude: -43.200000] [rel_alt: 1.200]", true},
        {"Feliz aniversário, Ana!", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TempDir dir;
        fs::path film = dir / "voo.mp4";
        testing::write_file(film, testing::film_with_subtitles(c.text));
        auto analysis = testing::run_program({"analyze", "--json", film.string()});
        ASSERT_EQ(analysis.status, 0) << analysis.err;
        EXPECT_EQ(testing::keys_in(analysis.out).count("timed_metadata"), c.record ? 1u : 0u) << analysis.out;
        auto cleaned = testing::run_program({"clean", film.string()});
        ASSERT_EQ(cleaned.status, 0) << cleaned.out << cleaned.err;
        fs::path copy = dir / "voo_clean.mp4";
        std::string text = c.record ? "-22.9000" : "Feliz anivers";
        if (!c.record) EXPECT_NE(testing::read_file(copy).find(text), std::string::npos);
        if (c.record) EXPECT_EQ(testing::read_file(copy).find("22.9"), std::string::npos);
        EXPECT_EQ(testing::media_fingerprint(copy), testing::media_fingerprint(film));
    }
}

// Nothing of a film or a sound file is edited field by field; the refusal
// says so in the system's own words.
TEST(MediaFormats, AnEditIsRefusedForWhatItIs) {
    TempDir dir;
    for (const char* name : {"video.mp4", "musica.mp3"}) {
        SCOPED_TRACE(name);
        fs::path file = dir / name;
        testing::write_file(file, testing::media_with_metadata(file.extension().string().substr(1)));
        auto run = testing::run_program({"edit", file.string(), "--set", "title=Outro"});
        EXPECT_NE(run.status, 0);
        EXPECT_NE((run.out + run.err).find("Esta operação não está disponível para este campo neste formato."),
                  std::string::npos)
            << run.out << run.err;
    }
}

// A cut-short WAV or AIFF is refused as damaged rather than called clean: its
// chunks no longer fit in the file.
TEST(MediaFormats, ADamagedRecordingIsRefusedAsDamaged) {
    auto halved = [](std::string bytes) { return bytes.substr(0, bytes.size() / 2); };
    // The first chunk of the first track pointed past the end of the file.
    auto offsets_out = [](std::string bytes) {
        std::size_t stco = bytes.find("stco");
        if (stco == std::string::npos) throw std::runtime_error("fixture: no stco");
        bytes.replace(stco + 12, 4, testing::be32(0x7FFFFFF0));
        return bytes;
    };
    struct Case {
        const char* extension;
        std::function<std::string(std::string)> damage;
    } cases[] = {{"wav", halved}, {"aiff", halved}, {"mp4", offsets_out}, {"mov", offsets_out}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        TempDir dir;
        fs::path file = dir / (std::string("gravacao.") + c.extension);
        testing::write_file(file, c.damage(testing::media_with_metadata(c.extension)));
        for (const char* command : {"analyze", "clean"}) {
            auto run = testing::run_program({command, file.string()});
            EXPECT_EQ(run.status, 2) << command;
            EXPECT_NE((run.out + run.err).find("O arquivo parece danificado ou incompleto"), std::string::npos)
                << command << run.out << run.err;
        }
        EXPECT_FALSE(fs::exists(dir / (std::string("gravacao_clean.") + c.extension)));
    }
}

// The last box of a film may be written with size 0, "to the end of the
// file": ExifTool then reads nothing of the movie box, yet the names and the
// place are there. They are found, and the copy keeps none of them.
TEST(MediaFormats, AFilmWhoseMovieBoxRunsToTheEndIsReadAndCleaned) {
    TempDir dir;
    std::string film = testing::media_with_metadata("mp4");
    // The movie box moves to the end, its old place left as a free box of
    // zeros so that no sample moves, and its size is written as 0.
    std::size_t at = 0;
    std::string moov;
    while (at + 8 <= film.size()) {
        std::uint32_t size = std::uint32_t(std::uint8_t(film[at])) << 24 | std::uint8_t(film[at + 1]) << 16 |
                             std::uint8_t(film[at + 2]) << 8 | std::uint8_t(film[at + 3]);
        if (film.compare(at + 4, 4, "moov") == 0) {
            moov = film.substr(at, size);
            film.replace(at, size, testing::be32(size) + "free" + std::string(size - 8, '\0'));
        }
        at += size;
    }
    ASSERT_FALSE(moov.empty());
    film += std::string(4, '\0') + moov.substr(4);
    fs::path original = dir / "aberto.mp4";
    testing::write_file(original, film);

    auto run = testing::clean_through_program(original);
    for (const char* key : {"author", "gps_position", "camera_model"}) EXPECT_TRUE(run.found.count(key)) << key;
    EXPECT_NE(run.cleaned.out.find("Verificação pós-limpeza: clean."), std::string::npos) << run.cleaned.out;
    std::string bytes = testing::read_file(run.copy);
    for (const auto& value : testing::HIDDEN_MEDIA_VALUES()) EXPECT_EQ(bytes.find(value), std::string::npos) << value;
    EXPECT_EQ(testing::media_fingerprint(run.copy), testing::media_fingerprint(original));
}

// A folder of them goes through the batch as the documents do.
TEST(MediaFormats, ABatchCleansEveryOne) {
    TempDir dir;
    fs::create_directories(dir / "midia");
    for (const auto& c : CASES)
        testing::write_file(dir / "midia" / (std::string("gravacao.") + c.extension),
                            testing::media_with_metadata(c.extension));
    auto run = testing::run_program({"batch", (dir / "midia").string(), "--out", (dir / "saida").string()});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    for (const auto& c : CASES) {
        fs::path copy = dir / "saida" / (std::string("gravacao.") + c.extension);
        ASSERT_TRUE(fs::exists(copy)) << copy << "\n" << run.out;
        EXPECT_EQ(testing::read_file(copy).find("Ana Souza"), std::string::npos) << c.extension;
    }
}

}  // namespace
}  // namespace skarvelin
