/*
 * Tests CStringTokenizer and the free text helpers. The tokenizer keeps a remainder and cuts
 * tokens, tags and parenthesized parts from its front or back. The free functions split, trim,
 * group digits, strip slashes, parse hex, stamp the time and make GUID strings. Every table case
 * builds a fresh tokenizer with trimming off, takes one piece, then checks both the piece and what
 * is left, because each call shortens the remainder. The time stamp test fixes both the time zone
 * and the clock, then restores the clock.
 */
#include "model/core/StringTokenizer.h"
#include "model/core/TextUtils.h"
#include "platform/system/Clock.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// One tokenizer call: input, delimiter set, whether to cut from the back, whether to skip empty
// tokens, and the expected token and remainder.
struct TokenCase {
    const char* rest;
    const char* delimiters;
    bool fromBack;
    bool nonEmpty;
    const char* token;
    const char* restAfter;
};

TEST(StringTokenizerTest, TokensFromFrontAndBack)
{
    // Delimiters are a set of characters, as ";," shows. The plain forms return an empty token at
    // a leading delimiter, and the non-empty forms skip it: ",a" gives "" with "a" left, or "a"
    // with nothing left. From the back, "a/b/" gives "" and "a/b", or "b" and "a".
    const TokenCase cases[] = {
        {"a,b", ",", false, false, "a", "b"},
        {"abc", ",", false, false, "abc", ""},
        {",a", ",", false, false, "", "a"},
        {",a", ",", false, true, "a", ""},
        {",,,", ",", false, true, "", ""},
        {"C:\\x\\y", "\\", true, false, "y", "C:\\x"},
        {"a/b/", "/", true, false, "", "a/b"},
        {"a/b/", "/", true, true, "b", "a"},
        {"x", "/", true, false, "x", ""},
        {"a;b,c", ";,", false, false, "a", "b,c"},
    };
    for (const TokenCase& c : cases) {
        // Trimming is off so each case sees its text exactly.
        CStringTokenizer tokenizer(c.rest, false);
        std::string token;
        if (c.fromBack)
            token = c.nonEmpty ? tokenizer.GetLastNonEmptyToken(c.delimiters)
                               : tokenizer.GetLastToken(c.delimiters);
        else
            token = c.nonEmpty ? tokenizer.GetNextNonEmptyToken(c.delimiters)
                               : tokenizer.GetNextToken(c.delimiters);
        EXPECT_EQ(token, c.token) << "rest '" << c.rest << "'";
        EXPECT_EQ(tokenizer.GetRemainder(), c.restAfter) << "rest '" << c.rest << "'";
    }
}

TEST(StringTokenizerTest, ConstructorsTrimAsTold)
{
    // With trimming on, spaces, tabs and line ends go from both ends, and the one-argument
    // constructor trims by default.
    EXPECT_EQ(CStringTokenizer("  a b \r\n", true).GetRemainder(), "a b");
    EXPECT_EQ(CStringTokenizer("  a b ", false).GetRemainder(), "  a b ");
    EXPECT_EQ(CStringTokenizer("\t x ").GetRemainder(), "x");
}

TEST(StringTokenizerTest, SplitAllTakeFrontTakeBack)
{
    CStringTokenizer split(";a;;b c;", false);
    std::vector<std::string> parts;
    // Each of ';' and ' ' counts as a delimiter, empty tokens are dropped, and nothing is left
    // afterwards.
    split.SplitAll("; ", parts);
    EXPECT_EQ(parts, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(split.GetRemainder(), "");

    CStringTokenizer take("abcdef", false);
    // Zero or negative counts take nothing, and a count past what is left takes all of it: after
    // "ab" and "ef", TakeBack(10) gets "cd".
    EXPECT_EQ(take.TakeFront(0), "");
    EXPECT_EQ(take.TakeFront(-3), "");
    EXPECT_EQ(take.TakeFront(2), "ab");
    EXPECT_EQ(take.TakeBack(2), "ef");
    EXPECT_EQ(take.TakeBack(10), "cd");
    EXPECT_EQ(take.GetRemainder(), "");
}

TEST(StringTokenizerTest, NextTag)
{
    struct {
        const char* rest;
        const char* tag;
        const char* restAfter;
    } cases[] = {
        {"x<NODE a='1'>y", "NODE a='1'", "y"},
        {"", "", ""},
        {"no tag here", "", "no tag here"},
        {"<open only", "", "<open only"},
        {"> <NODE>", "", "> <NODE>"},     // a stray ">" first: nothing consumed
        {"<>rest", "", "<>rest"},         // an empty pair
        {"<a><b>", "a", "<b>"},
    };
    for (const auto& c : cases) {
        CStringTokenizer tokenizer(c.rest, false);
        EXPECT_EQ(tokenizer.GetNextTag(), c.tag) << c.rest;
        EXPECT_EQ(tokenizer.GetRemainder(), c.restAfter) << c.rest;
    }
}

TEST(StringTokenizerTest, LastParenthesized)
{
    struct {
        const char* rest;
        const char* inner;
        const char* restAfter;
    } cases[] = {
        {"Name(12)", "12", "Name"},
        {"Name()", "", "Name()"},
        {"Name", "", "Name"},
        {"A(1)B", "1", "A"},
        {"A)x(", "", "A)x("},
        {"Backup (7)", "7", "Backup "},
        {"a(1)(2)", "2", "a(1)"},
    };
    for (const auto& c : cases) {
        CStringTokenizer tokenizer(c.rest, false);
        EXPECT_EQ(tokenizer.GetLastParenthesized(), c.inner) << c.rest;
        EXPECT_EQ(tokenizer.GetRemainder(), c.restAfter) << c.rest;
    }
}

TEST(TextUtilsTest, SplitHelpers)
{
    std::string text = "a=b=c";
    // The string form returns the part before the first delimiter and removes both from the
    // string; with no delimiter it returns everything and empties the string.
    EXPECT_EQ(SplitAtFirstOf(text, "="), "a");
    EXPECT_EQ(text, "b=c");
    std::string none = "abc";
    EXPECT_EQ(SplitAtFirstOf(none, "="), "abc");
    EXPECT_EQ(none, "");
    std::string parts = ";;x;y";
    // Leading delimiters are skipped before the part is taken.
    EXPECT_EQ(GetNextNonEmptyPart(parts, ";"), "x");
    EXPECT_EQ(parts, "y");
    std::string empty = ";;;";
    EXPECT_EQ(GetNextNonEmptyPart(empty, ";"), "");
    EXPECT_EQ(empty, "");

    // Read by position, the text stays whole and the position moves.
    const std::string pairs = "a=b;;c";
    size_t pos = 0;
    // The position forms never change the text; pos moves past the part and its delimiter, so
    // after "a=" it is 2.
    EXPECT_EQ(SplitAtFirstOf(pairs, pos, "="), "a");
    EXPECT_EQ(pos, 2u);
    EXPECT_EQ(GetNextNonEmptyPart(pairs, pos, ";"), "b");
    EXPECT_EQ(GetNextNonEmptyPart(pairs, pos, ";"), "c");
    EXPECT_EQ(pos, pairs.size());
    EXPECT_EQ(SplitAtFirstOf(pairs, pos, ";"), "") << "nothing is left";
    EXPECT_EQ(pos, pairs.size());
    // A position past the end is pulled back to the size.
    pos = 100;
    EXPECT_EQ(GetNextNonEmptyPart(pairs, pos, ";"), "") << "a position past the end";
    EXPECT_EQ(pos, pairs.size());
    EXPECT_TRUE(ConsistsOf("", "01"));
    EXPECT_TRUE(ConsistsOf("0110", "01"));
    EXPECT_FALSE(ConsistsOf("012", "01"));
    EXPECT_EQ(TrimCopy(" \t\r\n x y \v\f"), "x y");
    // Bytes above 0x7F are not taken for white space, so the multibyte characters at the edges
    // stay.
    EXPECT_EQ(TrimCopy("  \xc3\xa9t\xc3\xa9  "), "\xc3\xa9t\xc3\xa9");
}

TEST(TextUtilsTest, NumberFormatting)
{
    const struct {
        const char* digits;
        const char* grouped;
    } groups[] = {
        {"", ""},
        {"123", "123"},
        {"1234", "1,234"},
        {"1234567", "1,234,567"},
        {"1234567890123456", "1234,567,890,123,456"}, // four separators at most
        // Only four separators: the largest 64-bit value keeps eight leading digits together.
        {"18446744073709551615", "18446744,073,709,551,615"},
    };
    for (const auto& g : groups)
        EXPECT_EQ(GroupThousands(g.digits), g.grouped) << g.digits;
    EXPECT_EQ(FormatThousands64(18446744073709551615ull), "18446744,073,709,551,615");
    EXPECT_EQ(FormatThousands64(0), "0");
    EXPECT_EQ(FormatInt(-42), "-42");
    // The lowest value is written as -9223372036854775807 - 1 because 9223372036854775808 does not
    // fit in long long.
    EXPECT_EQ(FormatInt64(-9223372036854775807ll - 1), "-9223372036854775808");
}

TEST(TextUtilsTest, StripTrailingSlash)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""}, {"/", ""}, {"a\\", "a"}, {"a/", "a"}, {"a//", "a/"}, {"a\\\\", "a\\"}, {"a", "a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StripTrailingSlash(c.in), c.out) << c.in;
}

TEST(TextUtilsTest, HexToBytes)
{
    const struct {
        const char* text;
        size_t length;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"0a-ff", 1, {0x0a}},
        {"0a-ff", 8, {0x0a, 0xff}},
        {"01 02:03,04.05/06\r\n07", 16, {1, 2, 3, 4, 5, 6, 7}},
        {"abc", 8, {0xab, 0x0c}},          // an odd count: the last digit alone
        {"zz10", 8, {0x00, 0x10}},         // no hexadecimal number gives 0
        {"1z", 8, {0x01}},
        {"\t5\tf", 8, {0x05, 0x0f}},      // a stream skips white space before a number
        {"", 8, {}},
        {"aabbcc", 0, {}},
    };
    for (const auto& c : cases) {
        // length is the output limit in bytes; four guard bytes of 0xEE follow it and have to stay
        // untouched.
        std::vector<unsigned char> buffer(c.length + 4, 0xEE);
        // The return value is the number of bytes written, compared with the expected count.
        const size_t written = HexToBytes(c.text, buffer.data(), c.length);
        ASSERT_EQ(written, c.bytes.size()) << c.text;
        for (size_t i = 0; i < written; ++i)
            EXPECT_EQ(buffer[i], c.bytes[i]) << c.text << " byte " << i;
        for (size_t i = written; i < buffer.size(); ++i)
            EXPECT_EQ(buffer[i], 0xEE) << c.text << ": wrote past the end";
    }
}

TEST(TextUtilsTest, TimeStampSuffixUsesLocalTime)
{
    // Setting TZ and calling tzset makes local time UTC whatever the machine's zone is; the clock
    // is set back to nullptr afterwards so later code reads the real time.
    setenv("TZ", "UTC", 1);
    tzset();
    quillon::SetClockForTesting([] { return time_t(1300000000); }); // 2011-03-13 07:06:40 UTC
    EXPECT_EQ(GetTimeStampSuffix(), "_2011_03_13_07_06_40");
    quillon::SetClockForTesting(nullptr);
}

TEST(TextUtilsTest, GuidStrings)
{
    const std::string a = CreateGuidString();
    const std::string b = CreateGuidString();
    EXPECT_NE(a, b);
    // 38 characters: braces around 36 upper-case hex digits and dashes; two calls must differ.
    ASSERT_EQ(a.size(), 38u);
    EXPECT_EQ(a.front(), '{');
    EXPECT_EQ(a.back(), '}');
    EXPECT_TRUE(ConsistsOf(a, "{}-0123456789ABCDEF")) << a;
}

} // namespace
