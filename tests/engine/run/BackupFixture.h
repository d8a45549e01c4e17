#pragma once
// A local folder copied to a backup folder by a manual run: the sources under src/data, their
// copies under bk/data, and what a run may have left there besides them.

#include "support/FileState.h"
#include "tests/engine/local/FileFixtures.h"
#include "tests/engine/run/RunFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class BackupRunTest : public RunStateTest {
protected:
    fs::path Src(const std::string& name) const { return dir.Path() / "src" / "data" / name; }
    fs::path Bk(const std::string& name) const { return dir.Path() / "bk" / "data" / name; }
    CZemItem Copy() const
    {
        return Operation(Point(CTansPoint::kFolder, (dir.Path() / "src" / "data").string() + "/"),
            Point(CTansPoint::kFolder, (dir.Path() / "bk").string() + "/"));
    }
    // count files of a few more than size bytes over folders of perFolder, each with its own
    // bytes, mode and time.
    std::vector<std::string> MakeSources(int count, int perFolder = 10, size_t size = 100)
    {
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            const std::string name = "d" + std::to_string(i / perFolder) + "/f" + std::to_string(i);
            WriteTextFile(Src(name), Bytes(size + size_t(i % 7), unsigned(i)));
            fs::permissions(Src(name), i % 3 ? fs::perms(0640) : fs::perms(0600));
            EXPECT_TRUE(SetLastWrite(Src(name), 1'600'000'000 + i, i * 1000)) << name;
            names.push_back(name);
        }
        return names;
    }
    // The names below bk that a copy left besides its files: temporary files.
    Lines Leftovers() const
    {
        Lines left;
        for (const std::string& name : Tree(dir.Path() / "bk"))
            if (name.find(".tmp-") != std::string::npos)
                left.push_back(name);
        return left;
    }

    TempDir dir;
    FileLayerReset reset;
};
