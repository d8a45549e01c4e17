#pragma once
// One new entry of the ZIP archive a compress step writes: the file being packed (its location)
// and the entry's name inside the archive. The bytes come from the block copy of the source file.
//
// An archive is written in one pass, so a failure of the archive cannot be undone entry by entry:
// it is raised as CZipException (the archive is then lost) and reported with code 7, which ends
// the run; a failed open of the entry is reported here, a failed write or finish by the add.

#include "engine/run/DataFile.h"

#include <string>

class CZipArchive;

class CLocalZipFile : public CDataFile {
public:
    // The source file's location, the entry's name ("/" between pieces) and the archive (not
    // owned; may be null).
    CLocalZipFile(const CFtpPath& location, const std::string& entryName, CZipArchive* archive);
    // An entry still open was cut short: the archive is given up.
    ~CLocalZipFile() override;
    // The same, without closing first: never raises.
    void Destroy() override;

    // Open while the archive is.
    bool IsOpen() const override;
    bool IsClosed() const override;
    // An entry is never read.
    bool CheckSource() override;
    // The archive must be open.
    bool CheckDestination() override;
    // Starts the entry, stamped with the time of packing and the file's type and permission bits
    // (mode is not looked at). A failure is reported with code 7.
    bool Open(int mode) override;
    // Reads nothing; TRUE when there is an archive.
    bool Read(CByteBuffer& block) override;
    // Writes the block's used bytes into the entry. Raises CZipException.
    bool Write(const CByteBuffer& block) override;
    // Finishes the entry. Raises CZipException.
    bool Close() override;
    // An entry cut short cannot be taken out again: the archive is given up.
    void Discard() override;
    // The entry name, then " ==> " and the archive's path while it is open.
    std::string GetName() const override;
    // The archive's path, so log rows name the archive; empty without one.
    std::string GetLocationText() const override;

    // The block copy from the source file into this entry, with or without log lines. A failure
    // of the archive is reported with code 7.
    bool AddFileLogged(CDataFile* source);
    bool AddFile(CDataFile* source);

    const std::string& GetEntryName() const { return m_strEntryName; }

private:
    bool Add(CDataFile* source, bool withLogLines);

    CZipArchive* m_pArchive; // not owned
    std::string m_strEntryName;
    bool m_bEntryOpen = false;
};
