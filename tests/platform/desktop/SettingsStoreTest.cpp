/*
 * Checks the settings store. It keeps one INI file per program key under the config folder,
 * creates it with private modes, and matches names without case. Values are escaped so that any
 * byte except NUL comes back, names and keys that could not be read back are refused, and
 * hand-edited files are read leniently. Writes go through a temporary file and a rename, so
 * failures and crashes leave the old file whole. Writers in several threads or processes must keep
 * each other's values, and a settings file that is a symlink stays a link while its target gets
 * the content.
 */
#include "platform/files/AtomicFile.h"
#include "platform/desktop/SettingsStore.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using quillon::CSettingsStore;

namespace {

// lstat, so that a symlink reports its own mode and not its target's.
int Mode(const fs::path& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return static_cast<int>(info.st_mode & 07777);
}

// Each program key maps to <home>/.config/Quillon/<key>.ini.
fs::path StoreFile(const TempHome& home, const char* key)
{
    return home.Home() / ".config" / "Quillon" / (std::string(key) + ".ini");
}

TEST(SettingsStoreTest, FilePerProgramKeyPrivateFolderAndFile)
{
    TempHome home;
    CSettingsStore parvelle("Parvelle");
    CSettingsStore korvath("Korvath");
    EXPECT_EQ(parvelle.FilePath(), StoreFile(home, "Parvelle").string());
    // Read gives an empty result when there is no file, and it does not create one.
    EXPECT_FALSE(parvelle.Read("Settings", "CurProject")) << "no file yet";

    ASSERT_TRUE(parvelle.Write("Settings", "CurProject", "/a/b.dat"));
    // The empty section stands for the top of the file, which is written with no header line, as
    // the file content below shows.
    ASSERT_TRUE(korvath.Write("", "ThreadID", "42"));
    EXPECT_EQ(Mode(StoreFile(home, "Parvelle").parent_path()), 0700);
    EXPECT_EQ(Mode(StoreFile(home, "Parvelle")), 0600);
    EXPECT_EQ(Mode(StoreFile(home, "Korvath")), 0600);
    EXPECT_EQ(ReadTextFile(StoreFile(home, "Parvelle")), "[Settings]\nCurProject=/a/b.dat\n");
    EXPECT_EQ(ReadTextFile(StoreFile(home, "Korvath")), "ThreadID=42\n");
    EXPECT_FALSE(parvelle.Read("", "ThreadID")) << "keys do not share values";
}

TEST(SettingsStoreTest, NamesCompareWithoutCaseAndValuesAreReplaced)
{
    TempHome home;
    CSettingsStore store("Parvelle");
    ASSERT_TRUE(store.Write("Settings", "LeftTab", "1"));
    // A second write whose names differ only in case replaces the value instead of adding a new
    // one.
    ASSERT_TRUE(store.Write("SETTINGS", "lefttab", "2"));
    ASSERT_TRUE(store.Write("Other", "LeftTab", "9"));
    EXPECT_EQ(store.Read("settings", "LEFTTAB").value_or("-"), "2");
    EXPECT_EQ(store.Read("other", "lefttab").value_or("-"), "9");
    EXPECT_EQ(store.ReadSection("Settings").size(), 1u);
    // Sections are separated by a blank line, and each name keeps the spelling of its first write.
    EXPECT_EQ(ReadTextFile(StoreFile(home, "Parvelle")),
        "[Settings]\nLeftTab=2\n\n[Other]\nLeftTab=9\n")
        << "the first spelling of a name stays";

    ASSERT_TRUE(store.Write("Settings", "Empty", ""));
    // value_or("-") returning "" shows the name is present with an empty value, not missing.
    EXPECT_EQ(store.Read("Settings", "Empty").value_or("-"), "") << "an empty value exists";
}

TEST(SettingsStoreTest, DeleteValueAndSection)
{
    TempHome home;
    CSettingsStore store("Parvelle");
    ASSERT_TRUE(store.Write("", "Top", "t"));
    ASSERT_TRUE(store.Write("Settings", "A", "1"));
    ASSERT_TRUE(store.Write("Settings", "B", "2"));
    ASSERT_TRUE(store.Write("Shares", "A", "3"));

    EXPECT_TRUE(store.DeleteValue("settings", "a"));
    EXPECT_FALSE(store.Read("Settings", "A"));
    EXPECT_EQ(store.Read("Settings", "B").value_or("-"), "2");
    EXPECT_EQ(store.Read("Shares", "A").value_or("-"), "3");
    // Deleting a name or section that does not exist still counts as success.
    EXPECT_TRUE(store.DeleteValue("Settings", "never there"));
    EXPECT_TRUE(store.DeleteValue("No such section", "A"));

    EXPECT_TRUE(store.DeleteSection("SETTINGS"));
    EXPECT_TRUE(store.ReadSection("Settings").empty());
    EXPECT_EQ(store.Read("Shares", "A").value_or("-"), "3");
    // Deleting a section leaves the top-level values and the other sections in place.
    EXPECT_EQ(store.Read("", "Top").value_or("-"), "t");
    EXPECT_TRUE(store.DeleteSection("Settings")) << "a missing section is no failure";
}

TEST(SettingsStoreTest, ValuesWithAnyByteRoundTripAndCannotInjectLines)
{
    TempHome home;
    CSettingsStore store("Parvelle");
    const struct {
        const char* name;
        std::string value;
    } cases[] = {
        {"line feed", "a\n[Settings]\nHome=/evil"},
        {"carriage return", "a\r\nEvil=1\r"},
        {"backslashes", "C:\\Data\\new\\n\\\\"},
        {"final backslash", "x\\"},
        {"equals and brackets", "=[x]=;#"},
        {"blanks at both ends", "  padded  "},
        {"comment start", ";not a comment"},
        {"utf-8 and high bytes", "Grüße \xff\xfe"},
    };
    for (const auto& c : cases) {
        // After each write, exactly one entry and no forged names must be found in the section.
        ASSERT_TRUE(store.Write("Settings", "Value", c.value)) << c.name;
        EXPECT_EQ(store.Read("Settings", "Value").value_or("<missing>"), c.value) << c.name;
        EXPECT_EQ(store.ReadSection("Settings").size(), 1u) << c.name;
        EXPECT_FALSE(store.Read("Settings", "Home")) << c.name;
        EXPECT_FALSE(store.Read("Settings", "Evil")) << c.name;
    }
    ASSERT_TRUE(store.Write("Settings", "Value", "a\nb"));
    // On disk, a line feed is stored as backslash-n, so the value stays on one line.
    EXPECT_EQ(ReadTextFile(StoreFile(home, "Parvelle")), "[Settings]\nValue=a\\nb\n");

    ASSERT_TRUE(store.Write("Settings", "Value", std::string("cut\0here", 8)));
    // The value is cut at the NUL, so only "cut" is stored.
    EXPECT_EQ(store.Read("Settings", "Value").value_or("-"), "cut") << "a value ends at NUL";
}

TEST(SettingsStoreTest, NamesThatCannotComeBackAreRefused)
{
    TempHome home;
    CSettingsStore store("Parvelle");
    // These names hold '=', brackets, line breaks, blanks at the ends, comment starters or a NUL;
    // none of them could be read back as written.
    const std::string bad[] = {"", "a=b", "[x]", "a\nb", "a\rb", " lead", "trail ", ";c", "#c",
        std::string("n\0ul", 4)};
    for (const std::string& name : bad) {
        std::string error;
        EXPECT_FALSE(store.Write("Settings", name, "v", &error)) << name;
        EXPECT_FALSE(error.empty()) << name;
        // The same names are tried as section names. For the empty name "x]" is used instead,
        // because an empty section is the valid top level.
        EXPECT_FALSE(store.Write(name.empty() ? "x]" : name, "Name", "v")) << name;
    }
    // Refused writes leave no file behind.
    EXPECT_FALSE(fs::exists(StoreFile(home, "Parvelle")));

    // Keys that are empty, dot, dot-dot or contain a slash give no file path, and every call on
    // such a store fails.
    for (const char* key : {"", ".", "..", "../Parvelle", "a/b"}) {
        CSettingsStore wrong(key);
        EXPECT_EQ(wrong.FilePath(), "") << key;
        EXPECT_FALSE(wrong.Write("Settings", "A", "1")) << key;
        EXPECT_FALSE(wrong.Read("Settings", "A")) << key;
    }
}

TEST(SettingsStoreTest, HandEditedFileIsRead)
{
    TempHome home;
    // The file mixes CRLF and LF ends, blanks around names and headers, comments, a line without
    // '=', an empty name, a repeated section and an unclosed header.
    WriteTextFile(StoreFile(home, "Parvelle"),
        "; written by hand\r\n"
        "Top = 1\r\n"
        "\r\n"
        "  [ Settings ]  \r\n"
        "# comment\n"
        "  CurProject = /x y.dat\n"
        "Odd=\\t\\q\n"
        "no equals sign\n"
        "=no name\n"
        "[Settings]\n"
        "curproject=/later.dat\n"
        "[unclosed\n");
    CSettingsStore store("Parvelle");
    // Blanks around the name are dropped, but the value keeps the blank after '=', giving " 1";
    // "top" still matches "Top".
    EXPECT_EQ(store.Read("", "top").value_or("-"), " 1");
    // Both [Settings] blocks feed one section.
    EXPECT_EQ(store.Read("Settings", "CurProject").value_or("-"), "/later.dat")
        << "a name given twice has its later value";
    EXPECT_EQ(store.Read("Settings", "Odd").value_or("-"), "\\t\\q") << "unknown escapes stay";
    // Two entries remain: CurProject and Odd. The malformed lines add nothing.
    EXPECT_EQ(store.ReadSection("Settings").size(), 2u);

    // Rewriting the file must keep the values read from the hand-edited lines.
    ASSERT_TRUE(store.Write("Settings", "LeftTab", "1"));
    EXPECT_EQ(store.Read("Settings", "CurProject").value_or("-"), "/later.dat");
    EXPECT_EQ(store.Read("", "Top").value_or("-"), " 1");
}

TEST(SettingsStoreTest, UnreadableFileIsNeverOverwritten)
{
    TempHome home;
    // A folder where the file should be: reading fails whoever we are.
    fs::create_directories(StoreFile(home, "Parvelle"));
    CSettingsStore store("Parvelle");
    std::string error;
    EXPECT_FALSE(store.Write("Settings", "A", "1", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(store.DeleteValue("Settings", "A"));
    EXPECT_FALSE(store.DeleteSection("Settings"));
    // Every change is refused while the file cannot be read, and the directory is still in place.
    EXPECT_TRUE(fs::is_directory(StoreFile(home, "Parvelle")));
}

TEST(SettingsStoreTest, FailureBeforeRenameKeepsTheOldFile)
{
    TempHome home;
    CSettingsStore store("Parvelle");
    ASSERT_TRUE(store.Write("Settings", "CurProject", "/old.dat"));
    const std::string before = ReadTextFile(StoreFile(home, "Parvelle"));

    // The hook runs before the rename, and returning false makes the write fail at that point.
    quillon::SetBeforeRenameHookForTesting(
        [](const std::string&, const std::string&) { return false; });
    std::string error;
    EXPECT_FALSE(store.Write("Settings", "CurProject", "/new.dat", &error));
    // Clears the hook so later writes rename normally.
    quillon::SetBeforeRenameHookForTesting(nullptr);

    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadTextFile(StoreFile(home, "Parvelle")), before);
    // The failed write must also remove its temporary file, whose name contains ".tmp-".
    for (const auto& entry : fs::directory_iterator(StoreFile(home, "Parvelle").parent_path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos)
            << "the temporary file is removed: " << entry.path();
}

TEST(SettingsStoreTest, CrashBetweenWriteAndRenameLeavesTheOldFileWhole)
{
    TempHome home;
    CSettingsStore store("Parvelle");
    ASSERT_TRUE(store.Write("Settings", "CurProject", "/old.dat"));
    ASSERT_TRUE(store.Write("Settings", "SelNode", "{OLD}"));
    const std::string before = ReadTextFile(StoreFile(home, "Parvelle"));

    // The writer dies with its new file complete on the disk but not yet renamed into place.
    EXPECT_EXIT(
        {
            quillon::SetBeforeRenameHookForTesting(
                [](const std::string&, const std::string& temporary) -> bool {
                    // EXPECT_EXIT runs the block in a child process. The second hook argument is
                    // the temporary file, and exit code 3 proves it already had content when the
                    // child died.
                    _exit(fs::file_size(temporary) > 0 ? 3 : 4);
                });
            store.Write("Settings", "CurProject", "/new.dat");
        },
        ::testing::ExitedWithCode(3), "");

    // Back in the parent, the file, and both values in it, are unchanged.
    EXPECT_EQ(ReadTextFile(StoreFile(home, "Parvelle")), before);
    EXPECT_EQ(store.Read("Settings", "CurProject").value_or("-"), "/old.dat");
    EXPECT_EQ(store.Read("Settings", "SelNode").value_or("-"), "{OLD}");
    // The next write must succeed even with the dead child's temporary file still present.
    ASSERT_TRUE(store.Write("Settings", "CurProject", "/new.dat"))
        << "a leftover temporary file does not stop the next write";
    EXPECT_EQ(store.Read("Settings", "CurProject").value_or("-"), "/new.dat");
}

// Writes count values "<prefix><n>" into one section, each through a store of its own, as two
// programs (or two threads of one) do.
bool WriteMany(const std::string& prefix, int count)
{
    bool ok = true;
    for (int i = 0; i < count; ++i)
        ok = CSettingsStore("Parvelle").Write("Shared", prefix + std::to_string(i), "v") && ok;
    return ok;
}

// Counts how many of "<prefix>0" to "<prefix><count-1>" the section holds, each read through a
// fresh store.
size_t CountKept(const std::string& prefix, int count)
{
    const auto values = CSettingsStore("Parvelle").ReadSection("Shared");
    size_t kept = 0;
    for (int i = 0; i < count; ++i)
        for (const auto& entry : values)
            if (entry.first == prefix + std::to_string(i))
                ++kept;
    return kept;
}

TEST(SettingsStoreTest, ConcurrentWritersOfOneProcessLoseNothing)
{
    TempHome home;
    constexpr int kCount = 200;
    bool firstOk = false, secondOk = false;
    std::thread first([&] { firstOk = WriteMany("a", kCount); });
    std::thread second([&] { secondOk = WriteMany("b", kCount); });
    first.join();
    second.join();
    EXPECT_TRUE(firstOk);
    EXPECT_TRUE(secondOk);
    // All 200 values from each thread must be kept; a lost update would show here as a smaller
    // count.
    EXPECT_EQ(CountKept("a", kCount), size_t(kCount));
    EXPECT_EQ(CountKept("b", kCount), size_t(kCount));

    // Deleting races with writing as well.
    constexpr int kDeleted = 50;
    // Removes a0 to a49 while the main thread writes c0 to c49.
    std::thread deleter([&] {
        for (int i = 0; i < kDeleted; ++i)
            CSettingsStore("Parvelle").DeleteValue("Shared", "a" + std::to_string(i));
    });
    const bool thirdOk = WriteMany("c", kDeleted);
    deleter.join();
    EXPECT_TRUE(thirdOk);
    EXPECT_EQ(CountKept("a", kDeleted), 0u);
    // Of a0 to a199, the 150 that were not deleted remain.
    EXPECT_EQ(CountKept("a", kCount), size_t(kCount - kDeleted));
    EXPECT_EQ(CountKept("b", kCount), size_t(kCount));
    EXPECT_EQ(CountKept("c", kDeleted), size_t(kDeleted));
}

TEST(SettingsStoreTest, ConcurrentProgramsLoseNothing)
{
    TempHome home;
    constexpr int kCount = 200;
    // start is written before the fork, so both processes begin from an existing file, and it must
    // survive their writes.
    ASSERT_TRUE(CSettingsStore("Parvelle").Write("Shared", "start", "v"));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(WriteMany("child", kCount) ? 0 : 1);
    const bool ok = WriteMany("parent", kCount);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(ok);
    EXPECT_EQ(CountKept("parent", kCount), size_t(kCount));
    EXPECT_EQ(CountKept("child", kCount), size_t(kCount));
    EXPECT_TRUE(CSettingsStore("Parvelle").Read("Shared", "start"));
}

TEST(SettingsStoreTest, LinkedSettingsFileStaysALinkAndItsTargetGetsTheValues)
{
    TempHome home;
    // Dot-file managers keep the file elsewhere and link it into place, also by a relative link.
    const fs::path dotfiles = home.Path() / "dotfiles";
    fs::create_directories(dotfiles);
    fs::create_directories(StoreFile(home, "Parvelle").parent_path());
    WriteTextFile(dotfiles / "Parvelle.ini", "[Settings]\nLeftTab=1\n");
    // The settings file is an absolute symlink into the dotfiles folder.
    fs::create_symlink(dotfiles / "Parvelle.ini", StoreFile(home, "Parvelle"));
    WriteTextFile(dotfiles / "Korvath.ini", "");
    // Counted from the folder that holds the link, three levels up is home.Home()'s parent, so
    // this target resolves to home.Path()/dotfiles/Korvath.ini.
    fs::create_symlink("../../../dotfiles/Korvath.ini", StoreFile(home, "Korvath"));

    CSettingsStore parvelle("Parvelle");
    ASSERT_TRUE(parvelle.Write("Settings", "CurProject", "/a.dat"));
    ASSERT_TRUE(parvelle.DeleteValue("Settings", "LeftTab"));
    ASSERT_TRUE(CSettingsStore("Korvath").Write("", "ThreadID", "7"));

    // The links are still links, so the store wrote through them instead of renaming a new file
    // over them.
    EXPECT_TRUE(fs::is_symlink(StoreFile(home, "Parvelle")));
    EXPECT_TRUE(fs::is_symlink(StoreFile(home, "Korvath")));
    EXPECT_EQ(ReadTextFile(dotfiles / "Parvelle.ini"), "[Settings]\nCurProject=/a.dat\n");
    EXPECT_EQ(ReadTextFile(dotfiles / "Korvath.ini"), "ThreadID=7\n");
    EXPECT_EQ(parvelle.Read("Settings", "CurProject").value_or("-"), "/a.dat");
    // No temporary files are left next to the targets either.
    for (const auto& entry : fs::directory_iterator(dotfiles))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos)
            << entry.path();
}

TEST(SettingsStoreTest, EscapeTable)
{
    const struct {
        const char* value;
        const char* stored;
    } cases[] = {
        {"plain", "plain"},
        {"a\\b", "a\\\\b"},
        {"a\nb", "a\\nb"},
        {"a\rb", "a\\rb"},
        {"\\n", "\\\\n"},
    };
    for (const auto& c : cases) {
        // Backslashes are doubled, so the stored "\\\\n" reads back as backslash-n and not as a
        // line feed.
        EXPECT_EQ(CSettingsStore::EscapeValue(c.value), c.stored) << c.value;
        EXPECT_EQ(CSettingsStore::UnescapeValue(c.stored), c.value) << c.value;
    }
}

} // namespace
