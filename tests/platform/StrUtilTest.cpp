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
