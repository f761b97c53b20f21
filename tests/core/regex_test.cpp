/*
 * Checks that caseless matching works by rewriting ASCII letters in the pattern, and that the
 * classes \w, \s and \d follow Unicode while written ranges stay ASCII.
 */
#include "core/regex.hpp"

#include <gtest/gtest.h>

namespace skarvelin {
namespace {

TEST(Regex, AsciiCaselessRewritesLettersOnly) {
    // Letters of escapes are left alone, since \B or \S would reverse the meaning of \b and \s.
    EXPECT_EQ(ascii_caseless_pattern(R"(\bfile[NSEW]\s)"), R"(\b[fF][iI][lL][eE][NSEWnsew]\s)");
    EXPECT_EQ(ascii_caseless_pattern("[^a-z]"), "[^a-zA-Z]");
    Regex re("deg", Regex::Options{true});
    EXPECT_TRUE(re.search("23 DEG"));
    EXPECT_FALSE(re.search("d\xC3\xA9g"));
}

TEST(Regex, UnicodeClassesFollowUnicode) {
    Regex word(R"(^\w+$)");
    EXPECT_TRUE(word.search("ação"));
    Regex space(R"(^\s$)");
    EXPECT_TRUE(space.search("\xE3\x80\x80"));  // U+3000
    Regex digits(R"(^\d+$)");
    EXPECT_TRUE(digits.search("\xD9\xA3"));  // ARABIC-INDIC DIGIT THREE
    Regex range("^[A-Za-z]$");
    EXPECT_FALSE(range.search("\xC3\xA9"));
}

}  // namespace
}  // namespace skarvelin
