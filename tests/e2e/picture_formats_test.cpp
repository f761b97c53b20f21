// The picture formats beyond JPEG and PNG, end to end through the built
// program, on pictures drawn by ImageMagick and tagged by ExifTool: what the
// analysis finds, that the clean copy keeps none of it, and that every frame
// or page decodes to the same pixels.
#include <gtest/gtest.h>

#include <set>

#include "infra/exiftool/child_process.hpp"
#include "support/documents.hpp"
#include "support/fixtures.hpp"

namespace skarvelin {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

struct Case {
    const char* extension;
    std::set<std::string> found;  // keys the analysis shows and cleaning removes
    int frames;                   // frames or pages compared
    const char* status = "clean";
    std::set<std::string> kept = {};  // keys the analysis shows that stay
};

const Case CASES[] = {
    {"webp", {"author", "serial_number", "gps_position", "description"}, 1},
    {"gif", {"author", "comment"}, 2},
    {"tiff", {"author", "serial_number", "gps_position", "description"}, 2},
    {"heic", {"author", "serial_number", "gps_position", "description"}, 1},
    {"avif", {"author", "serial_number", "gps_position", "description"}, 1},
    // The link to a file is part of the drawing: shown, kept, the copy partial.
    {"svg", {"author", "source_file", "creator_tool", "create_date"}, 1, "partial", {"external_link"}},
};

// How many pixels of a frame differ, as ImageMagick's compare counts them.
std::string differing_pixels(const fs::path& a, const fs::path& b, int frame) {
    std::string at = "[" + std::to_string(frame) + "]";
    ChildResult r =
        run_child({"compare", "-quiet", "-metric", "AE", a.string() + at, b.string() + at, "null:"}, {}, 120);
    return r.err.substr(0, r.err.find_first_not_of("0123456789."));
}

TEST(PictureFormats, AnalysisFindsWhatTheCleanCopyNoLongerHolds) {
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.extension);
        TempDir dir;
        fs::path original = dir / (std::string("foto.") + c.extension);
        testing::write_file(original, testing::picture_with_metadata(c.extension));

        auto run = testing::clean_through_program(original);
        for (const auto& key : c.found) EXPECT_TRUE(run.found.count(key)) << key;
        for (const auto& key : c.kept) EXPECT_TRUE(run.found.count(key)) << key;
        EXPECT_NE(run.cleaned.out.find("Verificação pós-limpeza: " + std::string(c.status) + "."), std::string::npos)
            << run.cleaned.out;
        ASSERT_TRUE(fs::exists(run.copy));

        std::string bytes = testing::read_file(run.copy);
        for (const auto& value : testing::HIDDEN_PICTURE_VALUES())
            EXPECT_EQ(bytes.find(value), std::string::npos) << value;
        for (const auto& key : run.left) EXPECT_FALSE(c.found.count(key)) << key << " stayed";
        for (const auto& key : c.kept) EXPECT_TRUE(run.left.count(key)) << key << " went";
        for (int frame = 0; frame < c.frames; ++frame)
            EXPECT_EQ(differing_pixels(original, run.copy, frame), "0") << frame;
    }
}

// Phones keep one EXIF item for every image of a HEIC (a burst, a second
// frame): each loses it, and every image decodes to the same pixels.
TEST(PictureFormats, AHeicHoldingTwoTaggedImagesLosesEveryImagesMetadata) {
    TempDir dir;
    for (const char* name : {"a.jpg", "b.jpg"}) {
        fs::path photo = dir / name;
        ASSERT_EQ(run_child({"convert", "-size", "64x48", "gradient:red-blue", photo.string()}, {}, 60).status, 0);
        ChildResult tagged = testing::exiftool({"-IFD0:Artist=Ana Souza", "-IFD0:Make=Canon",
                                                "-ExifIFD:SerialNumber=SN-0042", "-GPS:GPSLatitude=22.9",
                                                "-GPS:GPSLatitudeRef=S", "-overwrite_original", "--", photo.string()});
        ASSERT_EQ(tagged.status, 0) << tagged.err;
    }
    fs::path original = dir / "rajada.heic";
    ChildResult made = run_child(
        {"heif-enc", "-q", "90", (dir / "a.jpg").string(), (dir / "b.jpg").string(), "-o", original.string()}, {}, 120);
    ASSERT_EQ(made.status, 0) << made.err;
    std::string bytes = testing::read_file(original);
    auto count = [](const std::string& in, const std::string& what) {
        std::size_t n = 0;
        for (auto at = in.find(what); at != std::string::npos; at = in.find(what, at + 1)) ++n;
        return n;
    };
    ASSERT_GE(count(bytes, "SN-0042"), 2u) << "each image carries its own EXIF";

    auto run = testing::clean_through_program(original);
    for (const char* key : {"author", "serial_number", "gps_position"}) EXPECT_TRUE(run.found.count(key)) << key;
    EXPECT_NE(run.cleaned.out.find("Verificação pós-limpeza: clean."), std::string::npos) << run.cleaned.out;
    std::string copy = testing::read_file(run.copy);
    for (const char* value : {"SN-0042", "Ana Souza", "Canon"}) EXPECT_EQ(copy.find(value), std::string::npos) << value;
    EXPECT_EQ(copy.size(), bytes.size()) << "nothing moves";
    for (int image = 1; image <= 2; ++image) {
        SCOPED_TRACE(image);
        fs::path before = dir / ("antes-" + std::to_string(image) + ".png");
        fs::path after = dir / ("depois-" + std::to_string(image) + ".png");
        for (const auto& [from, to] : {std::pair{original, before}, std::pair{run.copy, after}}) {
            ChildResult decoded = run_child({"heif-convert", from.string(), (dir / "x.png").string()}, {}, 120);
            ASSERT_EQ(decoded.status, 0) << decoded.err;
            fs::rename(dir / ("x-" + std::to_string(image) + ".png"), to);
        }
        EXPECT_EQ(differing_pixels(before, after, 0), "0");
    }
}

// ExifTool writes no drawing: an edit of one is refused as such, the working
// copy's own extension notwithstanding, never as the metadata engine failing.
TEST(PictureFormats, AnEditOfADrawingIsRefusedForWhatItIs) {
    TempDir dir;
    fs::path drawing = dir / "desenho.svg";
    testing::write_file(drawing, testing::picture_with_metadata("svg"));
    for (const std::vector<std::string>& edit :
         {std::vector<std::string>{"--remove", "author"}, std::vector<std::string>{"--set", "copyright=Ana"}}) {
        std::vector<std::string> args = {"edit", drawing.string()};
        args.insert(args.end(), edit.begin(), edit.end());
        auto run = testing::run_program(args);
        EXPECT_NE(run.status, 0);
        EXPECT_NE((run.out + run.err).find("Esta operação não está disponível para este campo neste formato."),
                  std::string::npos)
            << run.out << run.err;
    }
}

// A folder of them goes through the batch as the six formats do; the drawing
// that keeps a link asks for attention, as a document keeping one does.
TEST(PictureFormats, ABatchCleansEveryOne) {
    TempDir dir;
    fs::create_directories(dir / "fotos");
    for (const auto& c : CASES)
        testing::write_file(dir / "fotos" / (std::string("foto.") + c.extension),
                            testing::picture_with_metadata(c.extension));
    auto run = testing::run_program({"batch", (dir / "fotos").string(), "--out", (dir / "saida").string()});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    for (const auto& c : CASES) {
        fs::path copy = dir / "saida" / (std::string("foto.") + c.extension);
        if (c.status != std::string("clean")) {
            EXPECT_NE(run.out.find(std::string("foto.") + c.extension + ": attention"), std::string::npos) << run.out;
            continue;
        }
        EXPECT_TRUE(fs::exists(copy)) << copy << "\n" << run.out;
        if (fs::exists(copy)) {
            EXPECT_EQ(testing::read_file(copy).find("Ana Souza"), std::string::npos) << c.extension;
        }
    }
}

}  // namespace
}  // namespace skarvelin
