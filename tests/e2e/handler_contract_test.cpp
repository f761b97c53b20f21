// The contract every format handler keeps, run through the real handlers on
// a file of every format: damaged input gives the system's own error, a
// stripped file holds nothing its format's policy removes, stripping twice
// changes nothing more, and the file is replaced, never written in place.
// A format added to the rows joins by adding its sample below.
#include <gtest/gtest.h>

#include <functional>

#include "core/analyzer.hpp"
#include "core/errors.hpp"
#include "core/registry.hpp"
#include "infra/exiftool/exiftool_adapter.hpp"
#include "infra/filesystem/local_file_system.hpp"
#include "infra/images/image_handler.hpp"
#include "infra/movie/movie_handler.hpp"
#include "infra/ocf/ocf_handler.hpp"
#include "infra/ooxml/ooxml_adapter.hpp"
#include "infra/pdf_rewrite/pdf_rewriter.hpp"
#include "infra/sound/sound_handler.hpp"
#include "support/documents.hpp"
#include "support/fixtures.hpp"
#include "support/media.hpp"
#include "support/open_packages.hpp"
#include "support/samples.hpp"

namespace skarvelin {
namespace {

namespace fs = std::filesystem;

using Sample = testing::FormatSample;

std::vector<Sample> samples() { return testing::EVERY_FORMAT_SAMPLE(); }

class HandlerContract : public ::testing::TestWithParam<Sample> {
protected:
    static void SetUpTestSuite() {
        exiftool = new ExifToolAdapter(testing::dev_exiftool());
        images = new ImageHandler(*exiftool);
        handlers = new FormatHandlers(testing::handlers_of(*images, ooxml, pdf, packages, movies, sounds));
        analyzer = new Analyzer(*exiftool, files, *handlers);
    }
    static void TearDownTestSuite() {
        delete analyzer;
        delete handlers;
        delete images;
        delete exiftool;
    }
    const FormatHandler& handler() const { return handlers->of(GetParam().format); }
    fs::path sample() {
        fs::path p = dir / GetParam().name;
        testing::write_file(p, GetParam().make());
        return p;
    }

    testing::TempDir dir;
    static inline ExifToolAdapter* exiftool = nullptr;
    static inline ImageHandler* images = nullptr;
    static inline OoxmlAdapter ooxml;
    static inline PdfRewriter pdf;
    static inline OcfHandler packages;
    static inline MovieHandler movies;
    static inline SoundHandler sounds;
    static inline FormatHandlers* handlers = nullptr;
    static inline LocalFileSystem files;
    static inline Analyzer* analyzer = nullptr;
};

TEST_P(HandlerContract, DamagedInputGivesTheSystemsErrorNeverAForeignOne) {
    std::string whole = GetParam().make();
    struct Damage {
        const char* name;
        std::string bytes;
        bool strip_refuses;
    } damages[] = {
        {"cut in half", whole.substr(0, whole.size() / 2), !GetParam().frames},
        {"only its first bytes", whole.substr(0, 20), true},
        {"its middle overwritten",
         whole.substr(0, whole.size() / 3) + std::string(64, '\xA5') +
             whole.substr(std::min(whole.size(), whole.size() / 3 + 64)),
         false},
    };
    for (const auto& d : damages) {
        SCOPED_TRACE(d.name);
        fs::path p = dir / GetParam().name;
        auto attempt = [&](const char* step, const std::function<void()>& call) {
            testing::write_file(p, d.bytes);
            try {
                call();
                return false;
            } catch (const SkarvelinError&) {
                return true;
            } catch (const std::exception& e) {
                ADD_FAILURE() << step << " let a foreign error through: " << e.what();
            } catch (...) {
                ADD_FAILURE() << step << " let a foreign error through";
            }
            return true;
        };
        bool damaged = false;
        bool refused = attempt("strip", [&] {
            try {
                handler().strip(p, GetParam().format);
            } catch (const ProtectedOrCorruptError&) {
                damaged = true;
                throw;
            }
        });
        if (d.strip_refuses) {
            EXPECT_TRUE(refused);
        }
        attempt("screen", [&] { handler().screen(p); });
        bool inspect_refused = attempt("inspect", [&] { handler().inspect(p); });
        // The analysis refuses what the cleaning refuses as damaged, so that
        // a person is never shown fields of a file that cannot be cleaned.
        if (damaged) {
            EXPECT_TRUE(inspect_refused) << "strip refused the file as damaged, inspect read it";
        }
        attempt("find_texts", [&] { handler().find_texts(p, {"Ana Souza"}); });
        attempt("write", [&] { handler().write(p, {{"author", std::nullopt}}); });
    }
}

TEST_P(HandlerContract, AStrippedFileHoldsNothingItsPolicyRemoves) {
    fs::path p = sample();
    std::set<std::string> removable = registry::removable_keys(GetParam().format);
    AnalysisResult before = analyzer->analyze(p);
    int found_before = 0;
    for (const auto& f : before.fields) found_before += removable.count(f.key) > 0;
    ASSERT_GT(found_before, 0) << "the sample carries nothing to remove";
    handler().strip(p, GetParam().format);
    for (const auto& f : analyzer->analyze(p).fields)
        EXPECT_FALSE(removable.count(f.key)) << f.key << " = " << f.display_value;
    EXPECT_TRUE(handler().find_texts(p, {"Ana Souza"}).empty());
}

TEST_P(HandlerContract, StrippingTwiceChangesNothingMore) {
    fs::path p = sample();
    handler().strip(p, GetParam().format);
    std::string once = testing::read_file(p);
    handler().strip(p, GetParam().format);
    EXPECT_EQ(testing::read_file(p), once);
}

// Where a handler writes the cleaned file straight from the source, it writes
// what copying and stripping would leave, and leaves the source as it was.
TEST_P(HandlerContract, StrippingIntoANewFileEqualsStrippingACopy) {
    fs::path p = sample();
    std::string original = testing::read_file(p);
    fs::path copied = dir / ("copia-" + std::string(GetParam().name));
    testing::write_file(copied, original);
    handler().strip(copied, GetParam().format);
    fs::path target = dir / ("nova-" + std::string(GetParam().name));
    if (!handler().strip_into(p, target, GetParam().format)) {
        EXPECT_FALSE(fs::exists(target));
        return;
    }
    EXPECT_EQ(testing::read_file(target), testing::read_file(copied));
    EXPECT_EQ(testing::read_file(p), original);
    EXPECT_EQ(fs::status(target).permissions(), fs::status(p).permissions() | fs::perms::owner_write);
}

// A second name for the same file sees the original bytes after the strip:
// the handler wrote a new file and renamed it, never into the file given.
TEST_P(HandlerContract, TheFileIsReplacedNeverWrittenInPlace) {
    fs::path p = sample();
    std::string original = testing::read_file(p);
    fs::path other_name = dir / "outro-nome";
    fs::create_hard_link(p, other_name);
    handler().strip(p, GetParam().format);
    EXPECT_NE(testing::read_file(p), original);
    EXPECT_EQ(testing::read_file(other_name), original);
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, HandlerContract, ::testing::ValuesIn(samples()),
                         [](const ::testing::TestParamInfo<Sample>& info) {
                             return std::string(value(info.param.format));
                         });

TEST(HandlerContractSamples, EveryFormatOfTheRowsHasOne) {
    for (const auto& row : FORMAT_ROWS()) {
        bool sampled = false;
        for (const auto& s : samples()) sampled = sampled || s.format == row.format;
        EXPECT_TRUE(sampled) << row.value;
    }
}

}  // namespace
}  // namespace skarvelin
