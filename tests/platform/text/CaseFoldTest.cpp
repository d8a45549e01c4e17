#include "platform/text/CaseFold.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using quillon::CaseFoldKey;

struct KeyCase {
    std::string a;
    std::string b;
    bool meet;
    const char* why;
};

// Names a destination that ignores case may read as one meet; others, and bytes that are no
// UTF-8, stay apart. Each name is folded whole, never refused.
TEST(CaseFoldTest, NamesMeetWhereTheirCaseFoldsAlike)
{
    const std::vector<KeyCase> cases = {
        {"Report.txt", "report.txt", true, "A-Z"},
        {"Ärger.txt", "ärger.txt", true, "Latin-1 letters"},
        {"Énergie", "éNERGIE", true, "accents"},
        {"Ωmega", "ωMEGA", true, "Greek"},
        {"ΟΔΟΣ", "οδος", true, "final sigma"},
        {"Straße", "STRASSE", true, "full folding: ß is ss"},
        {"straße", "STRAẞE", true, "capital sharp s"},
        {"ı", "I", true, "dotless i as an upper-case table reads it"},
        {"\u212Aelvin", "kelvin", true, "Kelvin sign"},
        {"Ä\xFF.txt", "ä\xFF.txt", true, "a stray byte beside a letter that folds"},
        {"\xC4rger", "\xE4rger", false, "Latin-1 bytes are no UTF-8: kept as they are"},
        {"\xFF", "ÿ", false, "a stray byte is not the character of that number"},
        {"\xC3", "\xE3", false, "a cut sequence"},
        {"abc\xE2\x82", "ABC\xE2\x82", true, "a cut sequence at the end"},
        {"ss", "s", false, "length"},
        {"a/b", "ab", false, "separators"},
        {"", "a", false, "empty"},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(CaseFoldKey(c.a) == CaseFoldKey(c.b), c.meet) << c.why << ": " << c.a << " / " << c.b;
}

// A folder folded once and its names after it: the key of the whole path.
TEST(CaseFoldTest, AFoldersKeyCarriesOnIntoItsNames)
{
    EXPECT_EQ(CaseFoldKey("Ärger.txt", CaseFoldKey("/mnt/Ölbilder/")), CaseFoldKey("/mnt/ölbilder/äRGER.TXT"));
    EXPECT_EQ(CaseFoldKey(""), quillon::kCaseFoldStart);
}

} // namespace
