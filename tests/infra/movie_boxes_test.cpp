#include "infra/movie/movie_boxes.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include "support/media.hpp"

namespace skarvelin::movie {
namespace {

std::string box(const std::string& type, std::size_t payload) {
    std::uint32_t size = static_cast<std::uint32_t>(payload + 8);
    std::string out = {char(size >> 24), char(size >> 16), char(size >> 8), char(size)};
    return out + type + std::string(payload, '\0');
}

// A box whose size is given in the 64-bit field after its type.
std::string large_box(const std::string& type, std::uint64_t payload) {
    std::uint64_t size = payload + 16;
    std::string out = {0, 0, 0, 1};
    out += type;
    for (int shift = 56; shift >= 0; shift -= 8) out += char(size >> shift);
    return out + std::string(payload, '\0');
}

Layout layout_of(const std::string& bytes) {
    std::istringstream in(bytes);
    return read_top_level(in, bytes.size()).layout;
}

TEST(MovieBoxes, TopLevelLayout) {
    const std::string ftyp = box("ftyp", 12);
    struct Case {
        const char* name;
        std::string bytes;
        Layout expected;
    } cases[] = {
        {"movie box first", ftyp + box("moov", 40) + box("mdat", 100), Layout::Whole},
        {"movie box last", ftyp + box("mdat", 100) + box("moov", 40), Layout::Whole},
        {"64-bit sizes", ftyp + large_box("mdat", 30) + box("moov", 8), Layout::Whole},
        {"last box to the end of the file", ftyp + box("moov", 8) + std::string("\0\0\0\0mdat", 8) + "xyz",
         Layout::Whole},
        {"a few bytes of padding at the end", ftyp + box("moov", 8) + std::string(5, '\0'), Layout::Whole},
        {"samples cut short", ftyp + box("moov", 40) + box("mdat", 100).substr(0, 50), Layout::CutShort},
        {"movie box cut short", ftyp + box("mdat", 10) + box("moov", 40).substr(0, 30), Layout::CutShort},
        {"size smaller than its header", ftyp + std::string("\0\0\0\4moov", 8) + box("free", 8), Layout::CutShort},
        {"64-bit size cut off", ftyp + std::string("\0\0\0\1mdat\0\0", 10), Layout::CutShort},
        {"no movie box", ftyp + box("mdat", 100), Layout::NoMovie},
        {"empty", "", Layout::NoMovie},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(layout_of(c.bytes), c.expected);
    }
    // The one pass also says where each box and the movie box lie.
    std::string file = ftyp + large_box("mdat", 30) + box("moov", 40);
    std::istringstream in(file);
    TopLevel top = read_top_level(in, file.size());
    ASSERT_EQ(top.boxes.size(), 3u);
    EXPECT_EQ(top.boxes[1].range, (Range{20, 46}));
    EXPECT_EQ(top.boxes[1].head.substr(4, 4), "mdat");
    EXPECT_EQ(top.movie, (Range{66, 48}));
}

// A movie box with a sound-free video track stand-in and a GoPro track.
std::string movie_with(const std::string& tracks) { return testing::box("moov", testing::box("mvhd", "") + tracks); }

TEST(MovieBoxes, TimedMetadataTracks) {
    std::string moov = movie_with(testing::gpmd_track(3, 100, 40));
    auto tracks = timed_metadata_tracks(moov, 1000);
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0].id, 3u);
    EXPECT_EQ(tracks[0].format, "gpmd");
    EXPECT_EQ(tracks[0].box, (Range{8 + 8, moov.size() - 16}));
    EXPECT_EQ(tracks[0].samples, (std::vector<Range>{{100, 40}}));
    EXPECT_TRUE(timed_metadata_tracks(movie_with(""), 1000).empty());

    // Tables that point outside the file or past their own box are refused.
    EXPECT_THROW(timed_metadata_tracks(movie_with(testing::gpmd_track(3, 990, 40)), 1000), std::runtime_error);
    std::string cut = testing::gpmd_track(3, 100, 40);
    EXPECT_THROW(timed_metadata_tracks(movie_with(cut.substr(0, cut.size() - 6)), 1000), std::runtime_error);

    // A fixed sample size with a count of 2^32-1 describes more samples than
    // a 128 MiB file holds: damage, refused before anything is kept per sample.
    std::string many = testing::gpmd_track(3, 100, 40);
    std::string sizes_table = testing::full_box("stsz", testing::be32(0) + testing::be32(1) + testing::be32(40));
    std::string runs =
        testing::full_box("stsc", testing::be32(1) + testing::be32(1) + testing::be32(1) + testing::be32(1));
    many.replace(many.find(sizes_table), sizes_table.size(),
                 testing::full_box("stsz", testing::be32(1) + testing::be32(0xFFFFFFFF) + testing::be32(0)));
    many.replace(
        many.find(runs), runs.size(),
        testing::full_box("stsc", testing::be32(1) + testing::be32(1) + testing::be32(0xFFFFFFFF) + testing::be32(1)));
    EXPECT_THROW(timed_metadata_tracks(movie_with(many), 128u << 20), std::runtime_error);

    // A sample-size table of no fields, as tools that cut the media out of a
    // film leave it, lists no sample: the film is not damaged for it.
    std::string track = testing::gpmd_track(3, 100, 40);
    std::string sizes = testing::full_box("stsz", testing::be32(0) + testing::be32(1) + testing::be32(40));
    auto at = track.find(sizes);
    ASSERT_NE(at, std::string::npos);
    track.replace(at, sizes.size(), testing::box("stsz", "") + testing::box("free", std::string(8, '\0')));
    auto emptied = timed_metadata_tracks(movie_with(track), 1000);
    ASSERT_EQ(emptied.size(), 1u);
    EXPECT_TRUE(emptied[0].samples.empty());
}

// Every track's chunks must lie in the file, whatever kind of track: a film
// whose offsets leave it does not play. Data kept in other files is not here.
TEST(MovieBoxes, EveryTracksSamplesLieInTheFile) {
    using testing::be32;
    using testing::box;
    using testing::full_box;
    auto track = [](const std::string& tables, std::uint32_t data_flags = 1) {
        std::string dref = full_box("dref", be32(1) + full_box("url ", "", data_flags));
        return box("trak", box("mdia", box("minf", box("dinf", dref) + box("stbl", tables))));
    };
    auto tables = [](std::uint32_t fixed, std::uint32_t count, std::uint32_t offset) {
        return full_box("stsc", be32(1) + be32(1) + be32(count) + be32(1)) +
               full_box("stsz", be32(fixed) + be32(count) + (fixed ? "" : be32(40))) +
               full_box("stco", be32(1) + be32(offset));
    };
    struct Case {
        const char* name;
        std::string moov;
        bool damaged;
    } cases[] = {
        {"a sample in the file", movie_with(track(tables(0, 1, 100))), false},
        {"a chunk past the end", movie_with(track(tables(0, 1, 5000))), true},
        {"a sample running past the end", movie_with(track(tables(0, 1, 990))), true},
        {"fixed-size samples that fit", movie_with(track(tables(2, 400, 100))), false},
        {"fixed-size samples past the end", movie_with(track(tables(2, 500, 100))), true},
        {"samples in another file", movie_with(track(tables(0, 1, 5000), 0)), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.damaged)
            EXPECT_THROW(check_sample_tables(c.moov, 1000), std::runtime_error);
        else
            EXPECT_NO_THROW(check_sample_tables(c.moov, 1000));
    }
}

// Samples that follow each other are kept as one range, so that memory
// follows the tables' chunks, never a sample count written in them.
TEST(MovieBoxes, ATimedTracksSamplesAreKeptAsStretches) {
    using testing::be32;
    using testing::full_box;
    // 3 chunks of 100 000 one-byte samples, the first two back to back.
    std::string track = testing::gpmd_trak(3, full_box("stsc", be32(1) + be32(1) + be32(100000) + be32(1)) +
                                                  full_box("stsz", be32(1) + be32(300000)) +
                                                  full_box("stco", be32(3) + be32(100) + be32(100100) + be32(500000)));
    auto tracks = timed_metadata_tracks(movie_with(track), 1u << 20);
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0].samples, (std::vector<Range>{{100, 200000}, {500000, 100000}}));
    EXPECT_EQ(tracks[0].sample_count, 300000u);
}

// A movie fragment lists the removed tracks' samples in the file and frees
// their track fragments; counts written in it are checked against its box.
TEST(MovieBoxes, MovieFragments) {
    using testing::be32;
    using testing::box;
    using testing::full_box;
    std::string moof = testing::gpmd_fragment(2, 9, 40);
    Fragment f = read_fragment(moof, 1000, 2000, {9}, {});
    ASSERT_EQ(f.samples.at(9), (std::vector<Range>{{1000 + moof.size() + 8, 40}}));
    ASSERT_EQ(f.patches.size(), 1u);
    EXPECT_EQ(f.patches[0].header.substr(4, 4), "free");
    EXPECT_EQ(moof.substr(f.patches[0].offset + 4, 4), "traf");
    // Another track's fragment is left as it is.
    Fragment other = read_fragment(moof, 1000, 2000, {3}, {});
    EXPECT_TRUE(other.samples.empty());
    EXPECT_TRUE(other.patches.empty());

    auto with_run = [&](const std::string& trun) {
        return box("moof", full_box("mfhd", be32(1)) + box("traf", full_box("tfhd", be32(9), 0x020000) + trun));
    };
    struct Case {
        const char* name;
        std::string moof;
    } refused[] = {
        {"a count past the table", with_run(full_box("trun", be32(0xFFFFFFFF) + be32(8) + be32(4), 0x000201))},
        {"a sample past the file", with_run(full_box("trun", be32(1) + be32(8) + be32(5000), 0x000201))},
        {"no track header", box("moof", box("traf", ""))},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(read_fragment(c.moof, 0, 2000, {9}, {}), std::runtime_error);
    }
    // The index of fragments loses the removed track's list.
    std::string mfra = box(
        "mfra", full_box("tfra", be32(9) + std::string(8, '\0')) + full_box("tfra", be32(1) + std::string(8, '\0')));
    auto index = fragment_index_patches(mfra, {9});
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(index[0].offset, 8u);
}

// A film bought from a store or under common encryption says so in its
// sample entries; nothing else does.
TEST(MovieBoxes, ProtectedTracksAreTold) {
    for (const char* entry : {"drms", "drmi", "encv", "enca"}) {
        SCOPED_TRACE(entry);
        std::string track = testing::gpmd_track(3, 100, 40);
        track.replace(track.find("gpmd"), 4, entry);
        EXPECT_TRUE(is_protected(movie_with(track)));
    }
    EXPECT_FALSE(is_protected(movie_with(testing::gpmd_track(3, 100, 40))));
    EXPECT_FALSE(is_protected(movie_with("")));
}

// Metadata boxes become free boxes of zeros where they lie, free boxes are
// emptied and header dates zeroed; the spherical description of a 360° film
// and every other box stay.
TEST(MovieBoxes, FlightRecordsAreToldFromWords) {
    struct Case {
        std::string sample;
        bool record;
    } cases[] = {
        {std::string("\0\x40", 2) + "F/2.8, SS 320, ISO 100, EV 0, GPS (-43.2, -22.9, 19), D 24.64m", true},
        {"[iso : 100] [latitude: -22.900000] [longitude: -43.200000]", true},
        {"[Latitude : 22.9]", true},
        {"O GPS (do carro) falhou", false},
        {"Feliz aniversário!", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sample);
        EXPECT_EQ(is_flight_record(c.sample), c.record);
    }
}

TEST(MovieBoxes, MetadataPatches) {
    using testing::box;
    using testing::full_box;
    const std::string spherical = "\xff\xcc\x82\x63\xf8\x55\x4a\x93\x88\x14\x58\x7a\x02\x52\x1f\xdd";
    std::string mvhd = full_box("mvhd", std::string(8, '\x11') + std::string(88, '\0'));
    std::string udta = box("udta", box("\xa9xyz", "+22.9-043.2/"));
    std::string xmp = box(
        "uuid", std::string("\xbe\x7a\xcf\xcb\x97\xa9\x42\xe8\x9c\x71\x99\x94\x91\xe3\xaf\xac", 16) + "<x:xmpmeta/>");
    std::string sphere = box("uuid", spherical + "<rdf:SphericalVideo/>");
    std::string tkhd = full_box("tkhd", std::string(8, '\x22') + std::string(72, '\0'));
    std::string mdhd = box("mdhd", std::string("\1\0\0\0", 4) + std::string(16, '\x33') + std::string(12, '\0'));
    std::string trak = box("trak", tkhd + box("udta", "nome") + box("mdia", mdhd + box("hdlr", std::string(24, '\0'))));
    std::string moov = box("moov", mvhd + udta + xmp + sphere + trak + box("free", "sobras"));

    std::size_t at = 8;
    auto next = [&](const std::string& b) {
        std::size_t here = at;
        at += b.size();
        return here;
    };
    std::size_t mvhd_at = next(mvhd), udta_at = next(udta), xmp_at = next(xmp);
    next(sphere);
    std::size_t trak_at = next(trak), free_at = next(box("free", "sobras"));
    std::size_t tkhd_at = trak_at + 8, track_udta_at = tkhd_at + tkhd.size();
    std::size_t mdhd_at = track_udta_at + 12 + 8;
    std::vector<Patch> expected = {
        {mvhd_at + 12, 8, ""},
        {udta_at, udta.size(), udta.substr(0, 4) + "free"},
        {xmp_at, xmp.size(), xmp.substr(0, 4) + "free"},
        {tkhd_at + 12, 8, ""},
        {track_udta_at, 12, testing::be32(12) + "free"},
        {mdhd_at + 12, 16, ""},  // version 1: dates of 64 bits
        {free_at + 8, 6, ""},
    };
    EXPECT_EQ(metadata_patches(moov), expected);
}

}  // namespace
}  // namespace skarvelin::movie
