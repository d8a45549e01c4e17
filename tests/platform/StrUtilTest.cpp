#include "platform/StrUtil.h"

#include <gtest/gtest.h>

using namespace quillon;

TEST(StrUtil, SplitLinesTakesLfAndCrLfEnds)
{
    using Lines = std::vector<std::string_view>;
    EXPECT_EQ(SplitLines(""), Lines{});
    EXPECT_EQ(SplitLines("a"), Lines{"a"});
    EXPECT_EQ(SplitLines("a\n"), Lines{"a"});
    EXPECT_EQ(SplitLines("a\r\nb\nc"), (Lines{"a", "b", "c"}));
    EXPECT_EQ(SplitLines("\n\r\nx\r"), (Lines{"", "", "x"}));
    // Only a CR right before the LF belongs to the line end.
    EXPECT_EQ(SplitLines("a\rb\r\r\n"), (Lines{"a\rb\r"}));
}

TEST(StrUtil, CutUtf8NeverSplitsASequence)
{
    struct Case {
        const char* text;
        size_t limit;
        const char* expected;
    };
    const Case cases[] = {
        {"", 3, ""},
        {"abc", 3, "abc"},
        {"abcd", 3, "abc"},
        {"ab\xc3\xbc", 3, "ab"},           // the two bytes of u-umlaut would not fit
        {"a\xc3\xbc" "b", 3, "a\xc3\xbc"},   // they fit exactly
        {"\xe2\x82\xac\xe2\x82\xac", 4, "\xe2\x82\xac"},
        {"\xe2\x82\xac", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CutUtf8(c.text, c.limit), c.expected) << c.text << " to " << c.limit;
}
