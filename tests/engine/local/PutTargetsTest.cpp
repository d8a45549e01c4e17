#include "engine/local/PutTargets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string PathOf(int i)
{
    return "/backup/Folder " + std::to_string(i / 100) + "/Ärger " + std::to_string(i) + ".txt";
}

std::string OtherCaseOf(int i)
{
    return "/backup/FOLDER " + std::to_string(i / 100) + "/ärger " + std::to_string(i) + ".TXT";
}

// Thousands of targets, more than the table first holds, put without room made for them: each
// one's other spelling finds it and it alone, a name never put finds nothing, and nothing is
// found once the targets are forgotten.
TEST(PutTargetsTest, EveryTargetIsFoundUnderItsOtherCaseAsTheTableGrows)
{
    CPutTargets put;
    std::vector<std::string> earlier;
    constexpr int kTargets = 5000;
    for (int i = 0; i < kTargets; ++i) {
        put.LookUp(PathOf(i), earlier);
        ASSERT_EQ(earlier, std::vector<std::string>()) << i;
        put.Remember(PathOf(i));
    }
    for (int i = 0; i < kTargets; ++i) {
        put.LookUp(OtherCaseOf(i), earlier);
        ASSERT_EQ(earlier, std::vector<std::string> {PathOf(i)}) << i;
    }
    put.LookUp(OtherCaseOf(kTargets), earlier);
    EXPECT_EQ(earlier, std::vector<std::string>());
    put.Clear();
    put.LookUp(OtherCaseOf(0), earlier);
    EXPECT_EQ(earlier, std::vector<std::string>());
}

// Two targets whose paths fold alike (put where the destination keeps both): both are found.
TEST(PutTargetsTest, EveryTargetThatFoldsAlikeIsFound)
{
    CPutTargets put;
    put.Reserve(10);
    std::vector<std::string> earlier;
    for (const char* path : {"/b/STRASSE.txt", "/b/Straße.txt"}) {
        put.LookUp(path, earlier);
        put.Remember(path);
    }
    put.LookUp("/b/strasse.txt", earlier);
    EXPECT_EQ(earlier, (std::vector<std::string> {"/b/STRASSE.txt", "/b/Straße.txt"}));
}

} // namespace
