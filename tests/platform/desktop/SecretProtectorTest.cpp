/*
 * Checks the secret protector. ProtectSecret turns a plain text into a prefixed stored form, using
 * a 32-byte key file it creates under the config folder on first use. UnprotectSecret reverses
 * that and passes unprefixed values through unchanged. The tests cover round trips, different
 * output for equal inputs, characters kept out of the stored form, key file modes and reuse,
 * wrong, missing and linked keys, damaged values, and several processes creating the key at once.
 * Each test's own TempHome gives it a fresh config folder, so it starts with no key.
 */
#include "platform/desktop/KnownFolders.h"
#include "platform/desktop/SecretProtector.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using quillon::IsProtectedSecret;
using quillon::ProtectSecret;
using quillon::UnprotectSecret;

namespace {

// Protects a text and requires success with an empty error, so each caller only has to deal with
// the stored form.
std::string Protect(const std::string& plain)
{
    std::string stored;
    std::string error;
    EXPECT_TRUE(ProtectSecret(plain, stored, error)) << error;
    EXPECT_TRUE(error.empty());
    return stored;
}

std::string KeyPath()
{
    return quillon::ConfigFolder() + "/Quillon/SecretKey";
}

mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    // The masked mode keeps the special bits, so 0600 and 0700 must match exactly.
    return info.st_mode & 07777;
}

TEST(SecretProtectorTest, RoundTripsAndUsesAFreshNonceEachTime)
{
    TempHome home;
    const std::string plains[] = {"", "a", "pass word", "\xC3\xA9t\xC3\xA9 'quoted' <x> & y;",
        std::string(1000, 'z'), std::string("nul\0inside", 10)};
    for (const std::string& plain : plains) {
        const std::string stored = Protect(plain);
        EXPECT_TRUE(IsProtectedSecret(stored)) << plain;
        if (plain.size() >= 8) { // shorter texts may turn up in any base64 text by chance
            EXPECT_EQ(stored.find(plain), std::string::npos) << plain;
        }
        // opened starts with junk to prove that UnprotectSecret replaces the output rather than
        // appending to it.
        std::string opened = "junk";
        std::string error;
        EXPECT_TRUE(UnprotectSecret(stored, opened, error)) << plain << ": " << error;
        EXPECT_EQ(opened, plain);
        EXPECT_TRUE(error.empty());
    }
    // Protecting the same text twice must give two different stored forms.
    EXPECT_NE(Protect("same"), Protect("same"));
}

TEST(SecretProtectorTest, StoredFormIsSafeInMarkupAndSql)
{
    TempHome home;
    for (int i = 0; i < 200; ++i) {
        // Lengths run from 0 to 199, and the repeated character cycles through 40 characters
        // starting at the single quote, which takes in ';', '<' and '>'.
        const std::string plain(static_cast<size_t>(i), char('\'' + i % 40));
        const std::string stored = Protect(plain);
        EXPECT_EQ(stored.find_first_of("'\"<>&; \r\n"), std::string::npos) << stored;
    }
}

TEST(SecretProtectorTest, KeyFileIsPrivateAndKept)
{
    TempHome home;
    EXPECT_FALSE(std::filesystem::exists(KeyPath()));
    const std::string stored = Protect("secret");
    EXPECT_EQ(ModeOf(KeyPath()), 0600u);
    EXPECT_EQ(ModeOf(quillon::ConfigFolder() + "/Quillon"), 0700u);
    // The key is exactly 32 bytes.
    EXPECT_EQ(std::filesystem::file_size(KeyPath()), 32u);
    const std::string keyBytes = ReadTextFile(KeyPath());
    Protect("another");
    EXPECT_EQ(ReadTextFile(KeyPath()), keyBytes) << "a second use must not replace the key";
    // Nothing but the key is left in the folder (no temporary files).
    size_t entries = 0;
    // Counts the folder's entries; exactly one means no temporary file from the key's creation was
    // left behind.
    for ([[maybe_unused]] const auto& entry :
        std::filesystem::directory_iterator(quillon::ConfigFolder() + "/Quillon"))
        ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST(SecretProtectorTest, AnotherKeyCannotOpenAValue)
{
    TempHome first;
    const std::string stored = Protect("secret");
    TempHome second; // HOME and the XDG folders now point into the second home
    Protect("makes a key of its own");
    std::string plain = "junk";
    std::string error;
    // A value stored under the first home's key has to fail against the second key, with the
    // output cleared and an error given.
    EXPECT_FALSE(UnprotectSecret(stored, plain, error));
    EXPECT_TRUE(plain.empty());
    EXPECT_FALSE(error.empty());
}

TEST(SecretProtectorTest, MissingKeyIsAnErrorAndCreatesNoKey)
{
    TempHome home;
    const std::string stored = Protect("secret");
    std::filesystem::remove(KeyPath());
    std::string plain = "junk";
    std::string error;
    EXPECT_FALSE(UnprotectSecret(stored, plain, error));
    EXPECT_TRUE(plain.empty());
    // The error has to mention "missing", and reading must not create a new key in its place.
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(KeyPath()));
}

TEST(SecretProtectorTest, DamagedValuesAreErrors)
{
    TempHome home;
    const std::string stored = Protect("secret password");
    // The first five characters are the prefix, as the "truncated to the prefix" case shows.
    // middle picks a character halfway through the rest; for a 45-character value that is 5 + 20 =
    // 25.
    const size_t middle = 5 + (stored.size() - 5) / 2;
    std::string flipped = stored;
    // Swapping between 'A' and 'B' keeps the text within the base64 alphabet, so the damage lies
    // in the content, not in the encoding.
    flipped[middle] = flipped[middle] == 'A' ? 'B' : 'A';
    std::string lastFlipped = stored;
    // Damages a character three from the end, near the tail of the stored value.
    lastFlipped[stored.size() - 3] = lastFlipped[stored.size() - 3] == 'A' ? 'B' : 'A';
    const struct {
        const char* name;
        std::string value;
    } cases[] = {
        {"flipped character", flipped},
        {"flipped late character", lastFlipped},
        {"truncated", stored.substr(0, stored.size() - 4)},
        {"truncated to the prefix", stored.substr(0, 5)},
        {"short but valid base64", "QSB1:AAAA"},
        {"bad base64", "QSB1:!!!!not*base64"},
        {"trailing garbage", stored + "#"},
        {"inner blank", stored.substr(0, 10) + " " + stored.substr(10)},
    };
    for (const auto& c : cases) {
        std::string plain = "junk";
        std::string error;
        EXPECT_FALSE(UnprotectSecret(c.value, plain, error)) << c.name;
        EXPECT_TRUE(plain.empty()) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

TEST(SecretProtectorTest, PlainValueWithoutPrefixReadsAsItself)
{
    TempHome home;
    // None of these carries the exact upper-case prefix followed by a colon, so each reads back as
    // itself.
    const char* values[] = {"", "plain", "qsb1:lower-case prefix is no prefix", "QSB1", "610301"};
    for (const char* value : values) {
        std::string plain = "junk";
        std::string error = "junk";
        EXPECT_FALSE(IsProtectedSecret(value)) << value;
        EXPECT_TRUE(UnprotectSecret(value, plain, error)) << value;
        EXPECT_EQ(plain, value);
        EXPECT_TRUE(error.empty());
    }
    EXPECT_FALSE(std::filesystem::exists(KeyPath())) << "reading plain values needs no key";
}

TEST(SecretProtectorTest, ProcessesRacingOnFirstUseShareOneKey)
{
    TempHome home;
    constexpr int kChildren = 6;
    // The children block on this pipe until the parent has closed every write end, so all of them
    // start creating the key at about the same moment.
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kChildren; ++i) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Each child closes its own copy of the write end; otherwise its read would never see
            // end of file.
            close(gate[1]);
            char go = 0;
            (void)!read(gate[0], &go, 1); // all children start when the parent closes the pipe
            std::string stored;
            std::string error;
            if (!ProtectSecret("value " + std::to_string(i), stored, error))
                _exit(2);
            // The stored form goes to a file so the parent can open it with whatever key is left
            // on disk.
            WriteTextFile(home.Path() / ("out" + std::to_string(i)), stored);
            _exit(0);
        }
        children.push_back(pid);
    }
    // Closing the last write end releases all the children together.
    close(gate[0]);
    close(gate[1]);
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Every child's value must open with the single key on disk, which shows that all the children
    // ended up with the same key.
    for (int i = 0; i < kChildren; ++i) {
        std::string plain;
        std::string error;
        const std::string stored = ReadTextFile(home.Path() / ("out" + std::to_string(i)));
        EXPECT_TRUE(UnprotectSecret(stored, plain, error)) << i << ": " << error;
        EXPECT_EQ(plain, "value " + std::to_string(i));
    }
}

TEST(SecretProtectorTest, KeyFileThatIsALinkIsRefused)
{
    TempHome home;
    std::filesystem::create_directories(quillon::ConfigFolder() + "/Quillon");
    WriteTextFile(home.Path() / "elsewhere", std::string(32, 'k'));
    // The key path is a symlink to a file of the right size; ProtectSecret must refuse it, not use
    // it.
    std::filesystem::create_symlink(home.Path() / "elsewhere", KeyPath());
    std::string stored;
    std::string error;
    EXPECT_FALSE(ProtectSecret("secret", stored, error));
    EXPECT_TRUE(stored.empty());
    EXPECT_FALSE(error.empty());
}

} // namespace
