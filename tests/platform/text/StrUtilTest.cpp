#include "platform/text/StrUtil.h"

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

TEST(StrUtil, EscapeControlsShowsControlCharactersAndKeepsTheRest)
{
    struct Case {
        std::string_view text;
        const char* shown;
    };
    using namespace std::string_view_literals;
    const Case cases[] = {
        {"", ""},
        {"Report 2024.odt", "Report 2024.odt"},
        {"two\nSys -- OK + salary.xls", "two\\nSys -- OK + salary.xls"},
        {"a\r\nb\tc", "a\\r\\nb\\tc"},
        {"\x1b[31mred", "\\x1b[31mred"},
        {"nul\0end"sv, "nul\\x00end"},
        {"\x01\x1f\x7f", "\\x01\\x1f\\x7f"},
        // C1 controls written in UTF-8: NEL, CSI, the last one; the first character after them is not.
        {"a\xc2\x85" "b\xc2\x9b" "c\xc2\x9f" "d\xc2\x80", "a\\u0085b\\u009bc\\u009fd\\u0080"},
        {"\xc2\xa0\xc3\xa9", "\xc2\xa0\xc3\xa9"},
        // Bytes that are no UTF-8 (a Windows-1252 name) stay as they are, 0x85 and 0x9b included.
        {"caf\xe9 \x85 \x9b", "caf\xe9 \x85 \x9b"},
        {"\xc2", "\xc2"},
        // Line and paragraph separators; the characters beside them stay.
        {"a\xe2\x80\xa8" "b\xe2\x80\xa9" "c\xe2\x80\xa7\xe2\x82\xac", "a\\u2028b\\u2029c\xe2\x80\xa7\xe2\x82\xac"},
        {"\xe2\x80", "\xe2\x80"},
        // Backslashes stay: share paths are written with them.
        {"\\\\server\\share\\n.txt", "\\\\server\\share\\n.txt"},
        // Long plain runs are looked at eight bytes at a time: what sits in the middle or the
        // last bytes of such a run, or across two of them, is found all the same.
        {"0123456789abcdef\x7f" "0123456789abcdef\n", "0123456789abcdef\\x7f0123456789abcdef\\n"},
        {"0123456\xc2\x85" "89abcdef", "0123456\\u008589abcdef"},
        {"01234567\xe2\x80\xa8" "bcdef\x1f", "01234567\\u2028bcdef\\x1f"},
        {"\xc3\xa9t\xc3\xa9 \xe2\x82\xac 2024\t", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac 2024\\t"},
    };
    for (const Case& c : cases) {
        const std::string shown = EscapeControls(c.text);
        EXPECT_EQ(shown, c.shown) << c.text;
        EXPECT_EQ(EscapeControls(shown), shown) << "shown once more: " << c.text;
        std::string appended = "[";
        AppendEscapedControls(appended, c.text);
        EXPECT_EQ(appended, "[" + std::string(c.shown)) << c.text;
    }
}
