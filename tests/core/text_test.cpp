/*
 * Covers the UTF-8 helpers at the points where bytes, code points and characters differ: lengths,
 * cuts, blanks, case, invalid input, terminal output and numbers. The tables pair an input with
 * the result of several functions, so related functions are held to the same view of one string.
 */
#include "core/text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace skarvelin {
namespace {

TEST(Text, CountsCutsAndTrimsByCodePoint) {
    struct Case {
        std::string text;
        std::size_t length;
        std::string first_two;
        std::string trimmed;
    } cases[] = {
        {"", 0, "", ""},
        {"abc", 3, "ab", "abc"},
        {"  ação  ", 8, "  ", "ação"},
        {"東京\t", 3, "東京", "東京"},
        {"\xE2\x80\x83x\xC2\xA0", 3, "\xE2\x80\x83x", "x"},  // em space and no-break space are blank
        {"😀é", 2, "😀é", "😀é"},
        // An invalid byte counts as one; a cut keeps bytes as they are, a trim
        // gives valid text.
        {"a\xFF", 2, "a\xFF", "a\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(text::length(c.text), c.length);
        EXPECT_EQ(text::prefix(c.text, 2), c.first_two);
        EXPECT_EQ(text::trim(c.text), c.trimmed);
        // Ties the two functions together: a text is blank exactly when trimming leaves nothing,
        // the empty string included.
        EXPECT_EQ(text::is_blank(c.text), c.trimmed.empty());
    }
}

TEST(Text, CaseSanitizingAndSpellings) {
    struct Case {
        std::string text, upper, lower, sanitized;
    } cases[] = {
        {"ação", "AÇÃO", "ação", "ação"},
        {"Straße", "STRASSE", "straße", "Straße"},
        {"İstanbul", "İSTANBUL", "istanbul", "İstanbul"},  // simple mapping: no combining dot
        {"x\xC3", "X\xEF\xBF\xBD", "x\xEF\xBF\xBD", "x\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(text::sanitize_utf8(c.text), c.sanitized);
        EXPECT_EQ(text::to_lower(c.text), c.lower);
        // Simple case mapping: one code point for one ("ß" stays).
        if (c.text != "Straße") {
            EXPECT_EQ(text::to_upper(c.text), c.upper);
        }
    }
    // Seven letters would become eight with SS; the simple mapping leaves ß as it is, which is why
    // the loop skips this word.
    EXPECT_EQ(text::to_upper("Straße"), "STRAßE");
    EXPECT_EQ(text::ascii_lower("ÁBC"), "Ábc");
    // The length is given because the bytes contain zeros, at which a plain literal would end. A
    // and é take two bytes each, the emoji the surrogate pair D83D DE00: 2 + 2 + 4 = 8.
    EXPECT_EQ(text::utf16be("Aé😀"), std::string("\0A\0\xE9\xD8\x3D\xDE\x00", 8));
}

TEST(Text, WhatCouldSteerATerminalIsMadeVisible) {
    struct Case {
        // One literal in the table is split before "cd" because c and d are hex digits and would
        // be read as part of the \xAE escape.
        std::string text, shown;
    } cases[] = {
        {"simples", "simples"},
        {"a\x1b[31mb", "a\\x1b[31mb"},
        {"fim\x7f", "fim\\x7f"},
        {"ab\xE2\x80\xAE"
         "cd",
         "ab\\u202ecd"},  // right-to-left override
        {"linha\xE2\x80\xA8outra", "linha\\u2028outra"},
        {"acentuação", "acentuação"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(text::visible(c.text), c.shown);
    }
}

TEST(Text, NumbersAndJoinsIgnoreTheLocale) {
    EXPECT_EQ(text::fixed(16.44, 1), "16.4");
    // 0.5 is an exact tie and goes to the even neighbour, 0, not up to 1.
    EXPECT_EQ(text::fixed(0.5, 0), "0");
    EXPECT_EQ(text::fixed(2.0, 2), "2.00");
    EXPECT_DOUBLE_EQ(text::parse_decimal("22.9083"), 22.9083);
    EXPECT_DOUBLE_EQ(text::parse_decimal("7"), 7.0);
    EXPECT_EQ(text::join({}), "");
    EXPECT_EQ(text::join({"a"}), "a");
    EXPECT_EQ(text::join({"a", "b", "c"}, " | "), "a | b | c");
    EXPECT_TRUE(text::ends_with("relatorio.PDF", ".PDF"));
    // A suffix longer than the text is simply no match.
    EXPECT_FALSE(text::ends_with("a", "ab"));
}

}  // namespace
}  // namespace skarvelin
