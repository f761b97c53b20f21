#include "infra/ooxml/zip_archive.hpp"

#include <gtest/gtest.h>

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
