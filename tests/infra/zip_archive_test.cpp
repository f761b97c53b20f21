#include "infra/packages/zip_archive.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "support/fixtures.hpp"

namespace skarvelin {
namespace {

TEST(ZipBuilder, WhatItWritesReadsBackAsGiven) {
    std::string binary;
    for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> entries;
    } cases[] = {
        {"no entries", {}},
        {"an empty entry", {{"vazio.txt", ""}}},
        {"mimetype first, stored", {{"mimetype", "application/epub+zip"}, {"a.xml", "<a/>"}}},
        {"every byte value", {{"bin/dados.bin", binary}}},
        {"compressible", {{"zeros", std::string(1 << 20, '\0')}}},
        {"a name in UTF-8", {{"word/ação 東京.xml", "<a/>"}}},
        {"order kept", {{"z", "1"}, {"a", "2"}, {"m/n", "3"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = zip::build(c.entries);
        zip::Archive back = zip::read_bytes(bytes);
        ASSERT_EQ(back.names.size(), c.entries.size());
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            EXPECT_EQ(back.names[i], c.entries[i].first);
            EXPECT_EQ(back.data.at(c.entries[i].first), c.entries[i].second);
        }
        // The same entries give the same bytes, whatever the day or machine.
        EXPECT_EQ(zip::build(c.entries), bytes);
    }
    // Only the host byte of "made by" differs between systems.
    auto unix_made = zip::build({{"a", "x"}}, 3), windows_made = zip::build({{"a", "x"}}, 0);
    ASSERT_EQ(unix_made.size(), windows_made.size());
    int differing = 0;
    for (std::size_t i = 0; i < unix_made.size(); ++i) differing += unix_made[i] != windows_made[i];
    EXPECT_EQ(differing, 1);
}

TEST(ZipBuilder, ReadingRefusesDamagedAndOversizedArchives) {
    std::string whole = zip::build({{"a.xml", "<a/>"}, {"b.xml", std::string(4096, 'b')}});
    EXPECT_THROW(zip::read_bytes(whole.substr(0, whole.size() / 2)), zip::InvalidArchive);
    std::string corrupt = whole;
    corrupt[38] ^= 0x55;  // inside the first entry's data: the checksum no longer holds
    EXPECT_THROW(zip::read_bytes(corrupt), zip::InvalidArchive);
    zip::Limits small;
    small.max_total_uncompressed = 1000;
    EXPECT_THROW(zip::read_bytes(whole, nullptr, small), zip::TooLarge);
    bool seen = false;
    auto check = [&](const std::vector<std::string>& names) {
        seen = true;
        if (names.size() == 2) throw std::runtime_error("recusado");
    };
    EXPECT_THROW(zip::read_bytes(whole, check), std::runtime_error);
    EXPECT_TRUE(seen);
}

// Entries nobody looks at stay in the file and are written out again with
// their compressed bytes untouched.
TEST(ZipBuilder, EntriesLeftInTheFileAreCopiedAsTheyAre) {
    std::mt19937 random(7);
    std::string video(300 * 1024, '\0');
    for (auto& c : video) c = static_cast<char>(random());
    std::string lines;  // compressible, and not so uniform that a damaged stream still decodes to it
    for (int i = 0; lines.size() < (1 << 20); ++i) lines += "linha " + std::to_string(i) + "\n";
    std::string source_bytes = zip::build(
        {{"mimetype", "application/x"}, {"a.xml", "<a/>"}, {"media/video.mp4", video}, {"linhas.bin", lines}});
    testing::TempDir dir;
    auto source = dir.path() / "fonte.zip";
    testing::write_file(source, source_bytes);

    auto only_xml = [](const std::string& name, std::uint64_t, std::string_view) { return name.ends_with(".xml"); };
    zip::Archive archive = zip::read(source, nullptr, {}, only_xml);
    EXPECT_EQ(archive.names, (std::vector<std::string>{"mimetype", "a.xml", "media/video.mp4", "linhas.bin"}));
    EXPECT_EQ(archive.data.size(), 1u);
    ASSERT_EQ(archive.stored.size(), 3u);
    EXPECT_EQ(archive.stored.at("mimetype").method, 0);
    EXPECT_EQ(archive.stored.at("linhas.bin").method, 8);
    EXPECT_TRUE(archive.has("linhas.bin"));

    std::string out;
    zip::Writer writer([&](std::string_view bytes) { out += bytes; });
    writer.add("a.xml", "<b/>");
    for (const char* name : {"mimetype", "media/video.mp4", "linhas.bin"})
        writer.copy(name, archive.stored.at(name), source);
    writer.finish();
    zip::Archive back = zip::read_bytes(out);
    EXPECT_EQ(back.names, (std::vector<std::string>{"a.xml", "mimetype", "media/video.mp4", "linhas.bin"}));
    EXPECT_EQ(back.data.at("a.xml"), "<b/>");
    EXPECT_EQ(back.data.at("mimetype"), "application/x");
    EXPECT_EQ(back.data.at("media/video.mp4"), video);
    EXPECT_EQ(back.data.at("linhas.bin"), lines);
    // The deflated lines are the source's own bytes, not a new compression.
    std::size_t body = source_bytes.find("linhas.bin") + 10;
    std::string deflated = source_bytes.substr(body, archive.stored.at("linhas.bin").compressed_size);
    EXPECT_NE(out.find(deflated), std::string::npos);

    // A damaged entry is refused when it is read, and copied as it is when
    // nothing reads it (its bytes are never decoded).
    std::string damaged = source_bytes;
    damaged[source_bytes.find("linhas.bin") + 10 + 500] ^= 0x55;
    testing::write_file(source, damaged);
    EXPECT_THROW(zip::read(source), zip::InvalidArchive);
    zip::Archive looked = zip::read(source, nullptr, {}, only_xml);
    std::string copied;
    zip::Writer copier([&](std::string_view bytes) { copied += bytes; });
    copier.copy("linhas.bin", looked.stored.at("linhas.bin"), source);
    copier.finish();
    EXPECT_NE(copied.find(damaged.substr(source_bytes.find("linhas.bin") + 10, 600)), std::string::npos);
    EXPECT_THROW(zip::read_bytes(copied), zip::InvalidArchive);

    // What is held in memory is limited; what is only read through is not.
    testing::write_file(source, source_bytes);
    zip::Limits small;
    small.max_total_uncompressed = 1000;
    EXPECT_NO_THROW(zip::read(source, nullptr, small, only_xml));
    EXPECT_THROW(zip::read(source, nullptr, small), zip::TooLarge);
}

}  // namespace
}  // namespace skarvelin

namespace skarvelin {
namespace {

void le(std::string& s, std::uint64_t v, int width) {
    for (int i = 0; i < width; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// One stored entry as a writer other than ours may lay it out: the local
// header may differ from the directory's entry in any field.
struct RawEntry {
    std::string name;
    std::string data;
    std::uint16_t local_time = 0;
    std::uint16_t central_time = 0;
    std::string local_extra;
    std::string local_name;  // empty: the entry's name
    std::uint16_t local_version = 20;
    std::uint32_t local_crc_xor = 0;
    std::uint16_t local_flags = 0;
};

// Stored entries, local headers first, then the directory; `offsets` may move
// an entry's directory offset (index, new offset).
std::string raw_zip(const std::vector<RawEntry>& entries,
                    const std::vector<std::pair<std::size_t, std::uint32_t>>& offsets = {}) {
    std::string out, central;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const RawEntry& e = entries[i];
        auto crc = static_cast<std::uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(e.data.data()), e.data.size()));
        std::uint32_t offset = static_cast<std::uint32_t>(out.size());
        for (const auto& [index, moved] : offsets)
            if (index == i) offset = moved;
        std::string local_name = e.local_name.empty() ? e.name : e.local_name;
        le(out, 0x04034b50, 4), le(out, e.local_version, 2), le(out, e.local_flags, 2), le(out, 0, 2);
        le(out, e.local_time, 2), le(out, 0x0021, 2), le(out, crc ^ e.local_crc_xor, 4);
        bool after = e.local_flags & 0x0008;
        le(out, after ? 0 : e.data.size(), 4), le(out, after ? 0 : e.data.size(), 4);
        le(out, local_name.size(), 2), le(out, e.local_extra.size(), 2);
        out += local_name + e.local_extra + e.data;
        le(central, 0x02014b50, 4), le(central, 0x0314, 2), le(central, 20, 2), le(central, 0, 2), le(central, 0, 2);
        le(central, e.central_time, 2), le(central, 0x0021, 2), le(central, crc, 4);
        le(central, e.data.size(), 4), le(central, e.data.size(), 4), le(central, e.name.size(), 2);
        le(central, 0, 2), le(central, 0, 2), le(central, 0, 2), le(central, 0, 2), le(central, 0, 4);
        le(central, offset, 4);
        central += e.name;
    }
    std::uint64_t cd_offset = out.size();
    out += central;
    le(out, 0x06054b50, 4), le(out, 0, 2), le(out, 0, 2), le(out, entries.size(), 2), le(out, entries.size(), 2);
    le(out, central.size(), 4), le(out, cd_offset, 4), le(out, 0, 2);
    return out;
}

std::string extra(std::uint16_t id, const std::string& body) {
    std::string s;
    le(s, id, 2), le(s, body.size(), 2);
    return s + body;
}

// A package is damaged when its entries cannot be read, overlap or fail their
// CRC; not when a local header only dates, pads or versions itself otherwise.
TEST(ZipLayout, SoundDifferencesAreReadAndDamageIsRefused) {
    const std::string doc = "<w:document/>", styles = "<w:styles/>";
    auto pair = [&](RawEntry first) {
        first.name = "word/document.xml", first.data = doc;
        return std::vector<RawEntry>{first, RawEntry{"word/styles.xml", styles}};
    };
    std::string unicode_path = extra(0x7075, std::string("\x01\0\0\0\0", 5) + "word/document.xml");
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::vector<Case> sound = {
        {"local time newer (edited in place)", raw_zip(pair({.local_time = 0x6A21, .central_time = 0x6A1E}))},
        {"Microsoft's padding field in the local header only",
         raw_zip(pair({.local_extra = extra(0xA220, std::string(6, '\0'))}))},
        {"a Unicode path field in the local header only", raw_zip(pair({.local_extra = unicode_path}))},
        {"another version needed", raw_zip(pair({.local_version = 45}))},
        {"sizes after the data", raw_zip(pair({.local_crc_xor = 0xFFFFFFFF, .local_flags = 0x0008}))},
    };
    for (const auto& c : sound) {
        SCOPED_TRACE(c.name);
        zip::Archive back;
        ASSERT_NO_THROW(back = zip::read_bytes(c.bytes));
        EXPECT_EQ(back.data.at("word/document.xml"), doc);
        EXPECT_EQ(back.data.at("word/styles.xml"), styles);
        testing::TempDir dir;
        testing::write_file(dir / "a.docx", c.bytes);
        EXPECT_NO_THROW(zip::read(dir / "a.docx"));
        EXPECT_NO_THROW(zip::screen(dir / "a.docx"));
    }

    std::string whole = raw_zip(pair({}));
    std::string bad_crc = whole;
    bad_crc[whole.find(doc) + 3] ^= 0x20;
    // The first entry's data holds a second local header, which the directory
    // points into: two entries would share bytes.
    std::string inner_local;
    le(inner_local, 0x04034b50, 4), le(inner_local, 20, 2), le(inner_local, 0, 4), le(inner_local, 0x0021, 2);
    auto inner_crc =
        static_cast<std::uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(styles.data()), styles.size()));
    le(inner_local, inner_crc, 4), le(inner_local, styles.size(), 4), le(inner_local, styles.size(), 4);
    le(inner_local, 15, 2), le(inner_local, 0, 2);
    inner_local += "word/styles.xml" + styles;
    std::vector<RawEntry> hiding = {{"word/document.xml", inner_local}, {"word/styles.xml", styles}};
    std::uint32_t inside = 30 + 17;
    std::vector<Case> damaged = {
        {"cut short", whole.substr(0, whole.size() / 2)},
        {"no directory", whole.substr(0, whole.find("PK\x01\x02"))},
        {"a bad CRC", bad_crc},
        {"overlapping entries", raw_zip(hiding, {{1, inside}})},
        {"a local name that differs", raw_zip(pair({.local_name = "word/documenT.xml"}))},
        {"a local CRC that differs", raw_zip(pair({.local_crc_xor = 1}))},
    };
    for (const auto& c : damaged) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(zip::read_bytes(c.bytes), zip::InvalidArchive);
    }
}

}  // namespace
}  // namespace skarvelin
