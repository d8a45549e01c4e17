#pragma once
// The end of a transfer that is a local folder, a local file or a path on a network share. As the
// from-end it lists the folder (or takes the file) into a file tree; as the to-end it places each
// file under the destination root, keeping a copied folder's own name, and copies local files
// with the system's copy.

#include "engine/local/LocalFile.h"
#include "engine/local/PutTargets.h"
#include "engine/run/Source.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/FileInfo.h"
#include "platform/versions/PreparedCopy.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CLocalCopyTask;
class CPutAhead;

class CLocalSource : public CSource {
public:
    explicit CLocalSource(const CZemItem& item);
    // Ends the copies ahead first.
    ~CLocalSource() override;

    // The source root must exist (a share is connected first); its folder is listed through the
    // operation's filter, sub-folders as the filter says, by a few threads ahead of the run's. The
    // listing keeps each entry's path and file information only: a data file is made for each in
    // turn as the files are handed out.
    bool Enumerate() override;
    // The root first, then the listed entries in their order.
    size_t GetFileCount() const override;
    void ForEachFile(const std::function<bool(CDataFile* file)>& visit) override;
    // Forgets the listing, then as every source.
    void Close() override;
    // The destination root's folder must exist (a share is connected first); it is not created.
    bool OpenDestination() override;
    // From a local folder to this one (not to an archive), the copies of the listed files are
    // made ahead by a few threads: each put then only commits its file's. They hold at most a
    // share of the descriptors the process may still open; with too few left, or no thread to be
    // had, the files are put one at a time.
    void StartPutAhead(CSource& from) override;
    // The put with the source file's own copy, or the copy made ahead for it.
    bool PutFile(CDataFile* file) override;
    // Also skips, counted, a file whose extension the operation's filter excludes.
    bool ShouldSkip(CDataFile* file) override;
    // A local file under the destination root: the copied folder's name, then the file's folder
    // relative to the source root, then its name (unless the destination root names a file). A
    // target that would leave the destination root is refused with code 4.
    CDataFile* CreateDataFile(CDataFile* file) override;

private:
    struct ListedEntry {
        std::string path;
        quillon::FileInfo info;
        bool isFolder = false;
        bool isPlainFile = false; // a regular file, not a link
    };
    // Holds the destination root's folder open for the files below it (see CLocalFile::KnownFolder).
    bool HoldRoot();
    // The folder of a target (a system path) below the root as it is now, or none.
    std::shared_ptr<const quillon::CCopyFolder> OpenAheadFolder(const std::string& targetPath) const;
    // Gives the workers the next files of the from-end's listing while the look-ahead has room.
    // FALSE when no worker could be started: the look-ahead is ended, and every file is put on the
    // run's thread.
    bool FeedPutAhead();
    // The copy made ahead for the file, if any. Once the workers ran short of descriptors or disk
    // room, the copies made ahead of later files are given up, before the file is put, and the
    // files after it are put one at a time.
    std::unique_ptr<CLocalCopyTask> TakePreparedCopy(const CDataFile* file);
    // Ends the copies ahead: those not taken are undone; the replacements placed are flushed.
    void EndPutAhead();
    // TRUE, with the target put already, when this run put a file under a name that folds as
    // target's (a system path) and the file system reads target as that file: a destination that
    // ignores case holds one of the two. Asked of the file system only then.
    bool IsPutUnderOtherCase(const std::string& target, std::string& putAlready);

    std::vector<ListedEntry> m_listed;
    // The destination root's folder, and the destination folder made sure of last (see
    // CLocalFile::SetKnownFolder).
    quillon::CUniqueFd m_root;
    CLocalFile::KnownFolder m_knownFolder;
    // Copies ahead (to-end): the from-end whose listing they follow, the next entry to give out,
    // the folder where new files are made, the copy of the file being put.
    const CLocalSource* m_pAheadFrom = nullptr;
    size_t m_aheadNext = 0;
    std::unique_ptr<quillon::CCopyFolder> m_staging;
    bool m_bReplacedAhead = false;
    // The source folder whose files were placed last, and where they and their targets are.
    struct AheadFolder {
        std::string source;
        std::string sourcePath;
        std::string targetPath;
        std::shared_ptr<const quillon::CCopyFolder> sourceFolder; // see CLocalCopyTask
        std::shared_ptr<const quillon::CCopyFolder> targetFolder;
    };
    AheadFolder m_aheadFolder;
    CPlaces m_places;
    // The targets this run put; the look-up's candidates; the target of the file being put.
    CPutTargets m_put;
    std::vector<std::string> m_putEarlier;
    std::string m_target;
    std::unique_ptr<CLocalCopyTask> m_pPrepared;
    std::unique_ptr<CPutAhead> m_pAhead;
};
