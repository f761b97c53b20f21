#include "infra/ooxml/zip_archive.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
}  // namespace skarvelin
