// The version journal's reader on any file, with records of a writer that is gone after it.
// Whatever the journal holds, in lines of its current form or of the older one, the clean-up of a
// folder removes nothing but files named as versions right in that folder: a file of another name
// there, a version's name in a folder below it and one in a folder beside it all stay; and a
// version the gone writer recorded there is gone.
//
// Input: from its end, how many versions the gone writer recorded (0 to 3); from its start, their
// names in libFuzzer's random-length form (each ends at a backslash followed by any byte but a
// backslash; a doubled backslash stands for one); then the bytes the journal holds before them,
// where "{F}" stands for the folder's path and "{D}" for the name of the disk it is on.

#include "FuzzSupport.h"
#include "platform/files/FileDescriptor.h"
#include "platform/versions/DiskIdentity.h"
#include "platform/versions/ReplacementFile.h"
#include "platform/versions/VersionJournal.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

using quillon::fuzz::Printable;
using quillon::fuzz::WriteFile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& home = quillon::fuzz::PrivateHome();
    const std::string folder = home + "/backup";
    const std::string journal = home + "/Versions.journal";
    const std::vector<std::string> others = {folder + "/file", folder + "/.file.tmp", folder + "/sub/.x.tmp-abcdef",
        home + "/beside/.x.tmp-abcdef"};
    const std::vector<std::string> versions = {".x.tmp-abcdef", ".f.tmp-Ab12Cd"};
    for (const std::string& path : others)
        WriteFile(path, "x");
    for (const std::string& name : versions)
        WriteFile(folder + "/" + name, "x");

    FuzzedDataProvider input(data, size);
    const int count = input.ConsumeIntegralInRange<int>(0, 3);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(input.ConsumeRandomLengthString(64));
    std::string text = input.ConsumeRemainingBytesAsString();
    for (size_t at = text.find("{F}"); at != std::string::npos; at = text.find("{F}", at + folder.size()))
        text.replace(at, 3, folder);
    static const std::string disk = quillon::IdentifyDisk(AT_FDCWD, folder.c_str()).name;
    for (size_t at = text.find("{D}"); at != std::string::npos; at = text.find("{D}", at + disk.size()))
        text.replace(at, 3, disk);
    WriteFile(journal, text);

    // The writer records its versions and is gone: its records stay, held by nobody. (A disk that
    // has no name takes no record.)
    quillon::UseVersionJournal(journal);
    std::vector<std::string> recorded;
    for (const std::string& name : names) {
        if (quillon::ProcessVersionJournal().Record(folder + "/" + name) != 0)
            recorded.push_back(name);
    }
    quillon::UseVersionJournal(std::string());
    quillon::UseVersionJournal(journal);

    const quillon::CUniqueFd held(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    FUZZ_CHECK(held.IsOpen(), "cannot open " + folder);
    quillon::RemoveLeftoverVersions(held.Get(), folder);

    const std::string detail = "journal: " + Printable(text);
    for (const std::string& path : others)
        FUZZ_CHECK(::access(path.c_str(), F_OK) == 0, path + " was removed\n" + detail);
    for (const std::string& name : recorded) {
        for (const std::string& version : versions) {
            if (name == version)
                FUZZ_CHECK(::access((folder + "/" + name).c_str(), F_OK) != 0,
                    "the recorded " + name + " stayed\n" + detail);
        }
    }
    quillon::UseVersionJournal(std::string());
    return 0;
}
