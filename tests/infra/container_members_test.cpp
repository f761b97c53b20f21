#include "infra/packages/container_members.hpp"

#include <gtest/gtest.h>

namespace skarvelin {
namespace {

// Only what may be a film, a sound, a PDF or a package is held and asked
// about; any part, however short, is looked at safely.
TEST(ContainerMembers, FirstBytesTellWhatMayBeAMember) {
    struct Case {
        std::string head;
        bool member;
    } cases[] = {
        {std::string("\0\0\0\x18"
                     "ftypisom",
                     12),
         true},
        {std::string("\0\0\0\x08"
                     "moov",
                     8),
         true},
        {"ID3\x03", true},
        {"fLaC", true},
        {"OggS", true},
        {std::string("RIFF\x10\0\0\0WAVE", 12), true},
        {"%PDF-1.7", true},
        {std::string("PK\x03\x04", 4), true},
        {std::string("RIFF\x10\0\0\0WEBP", 12), false},
        {"\xFF\xFB\x90\x64", false},
        {"<?xml", false},
        {"1", false},
        {"", false},
        {"ftyp", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.head);
        EXPECT_EQ(ContainerMembers::might_be_member(c.head), c.member);
    }
}

}  // namespace
}  // namespace skarvelin
