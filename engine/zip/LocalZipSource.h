#pragma once
// The ZIP archive a compress step packs a source into: a local end whose destination root names
// the archive. Opening the destination starts the archive (with the transform's password when it
// asks for one), every file put becomes one entry, and the close puts the finished archive in
// place. A failure of the archive loses the new one (the old one at its path stays) and stops the
// run with code 7, so no later step copies an old archive as the new backup.

#include "engine/run/Source.h"
#include "engine/zip/ZipArchive.h"

#include <string>

class CLocalZipFile;

class CLocalZipSource : public CSource {
public:
    explicit CLocalZipSource(const CZemItem& item);
    // An archive that Close did not finish is given up: it is the product of a step that was cut
    // short.
    ~CLocalZipSource() override;

    // An archive is only ever the to-end: nothing to enumerate.
    bool Enumerate() override;
    // The skip of every end, and files whose extension the operation's filter excludes.
    bool ShouldSkip(CDataFile* file) override;
    // Starts the archive at the destination root (one there is replaced once this one is
    // finished). A password that could not be read back makes no archive. Failures: code 7.
    bool OpenDestination() override;
    // Lets go of the files, then finishes the archive; a failure is reported with code 7.
    void Close() override;
    // The entry for a file of the other end: its path relative to its tree's root, "/" between the
    // pieces. Null without a source root (nothing reported) and for a name that would unpack
    // outside the folder it is unpacked into (code 4).
    CDataFile* CreateDataFile(CDataFile* file) override;

    // The put of one file into the archive, with or without log lines for the copy; TRUE when the
    // file needs no more work (packed or skipped).
    bool PutFileIntoArchive(CDataFile* file, bool withLogLines) override;
    // Gives the new archive up: no temporary file; the target stays as it was.
    void AbandonArchive() override;
    // TRUE once Close has put a complete archive in place.
    bool IsArchiveWritten() const override { return m_bArchiveWritten; }
    const CZipArchive& GetArchive() const { return m_archive; }

private:
    CZipArchive m_archive;
    bool m_bArchiveWritten = false;
};

// The name a file takes inside an archive: its folder relative to the root's, then its name and
// extension, "/" between the pieces and none in front; a name listed from a local folder keeps its
// every byte, a "\" too. FALSE when that name would unpack outside the folder it is unpacked into,
// or hold an empty piece, for a reader that splits it at "/" or at "\".
bool MakeEntryName(const CFtpPath& file, const CFtpPath& root, std::string& name);
