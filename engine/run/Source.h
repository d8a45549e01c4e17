#pragma once
// One end of a transfer operation. The runner makes two from the same operation: the from-end
// enumerates the files to move into its list, the to-end opens the destination and takes the files
// one by one. This base holds the list, a copy of the operation, the two root locations, the file
// tree of the last enumeration and the destination file made last, puts one file with the block
// copy, and reports on behalf of its subclasses and their files.

#include "engine/job/TansFilterListener.h"
#include "engine/job/ZemItem.h"
#include "engine/run/DataFile.h"
#include "engine/run/Statistic.h"
#include "model/core/StdList.h"
#include "model/location/FilePath.h"

#include <functional>
#include <string>

class CMFCObjNode;

class CSource : public CStdList<CDataFile, CDataFile*>, public CStatistic, public CTansFilterListener {
public:
    // Takes a copy of the operation; its filter reports the entries it refuses to this source.
    explicit CSource(const CZemItem& item);
    CSource(const CSource&) = delete;
    CSource& operator=(const CSource&) = delete;
    // Closes.
    ~CSource() override;

    // From-end: builds the file tree and the list of data files. FALSE (reported) when the
    // source cannot be read.
    virtual bool Enumerate() = 0;
    // From-end: the number of files of the last enumeration.
    virtual size_t GetFileCount() const;
    // From-end: hands the files of the last enumeration to visit, in order, while it answers TRUE.
    // A file may be made for its call only; visit must not keep it.
    virtual void ForEachFile(const std::function<bool(CDataFile* file)>& visit);
    // To-end: makes sure the destination can take files.
    virtual bool OpenDestination();
    // To-end, once the destination is open: the files of from (enumerated) are about to be put in
    // their order, and an end that can may start preparing their copies ahead (see CPutAhead).
    // Nothing prepared may show at the destination before the put of its file. Here nothing.
    virtual void StartPutAhead(CSource& from);
    // Puts one file of the other end into this one; TRUE when the file needs no more work (it was
    // copied, or it is skipped).
    virtual bool PutFile(CDataFile* file);
    // Lets go of the filter, the destination file, the file tree and the list.
    virtual void Close();
    // TRUE for entries that are not put: folders and files without a path silently, entries that
    // hold no file content (a FIFO, a link to a folder) counted as skipped.
    virtual bool ShouldSkip(CDataFile* file);
    // The destination file for a file of the other end; it stays this end's current data file
    // until the next one is made. Null (reported) when there can be none.
    virtual CDataFile* CreateDataFile(CDataFile* file) = 0;
    virtual bool CheckFiles(CDataFile* source, CDataFile* destination);
    // Whether files are compared with their SrcPoint rows; no source does.
    virtual bool TracksSrcPoints() const;
    virtual void LogStep(int status, const std::string& source, const std::string& destination,
        const std::string& message);
    virtual void ReportEvent(int status, const CDataFile* source, const CDataFile* destination,
        const std::string& message);
    virtual void ReportException(const std::exception& error);
    // An error of the whole operation, with both roots as paths.
    virtual void ReportError(int code, const std::string& detail);
    // An error of one file.
    virtual void ReportErrorCode(int code, const std::string& detail, const CDataFile* source,
        const CDataFile* destination);

    // To-ends that pack every file into one archive: the put of one file with or without log lines
    // for its copy (here the plain put), giving up the unfinished archive, and whether Close put a
    // complete one in place (here FALSE: there is none).
    virtual bool PutFileIntoArchive(CDataFile* file, bool withLogLines);
    virtual void AbandonArchive();
    virtual bool IsArchiveWritten() const;

    // An entry the filter refused is counted as skipped.
    void OnFilterSkip(const quillon::FolderEntry& hit) override;

    // Appends a data file; the list owns it. A null file is ignored.
    void AddFile(CDataFile* file);

    const CZemItem& GetItem() const { return m_item; }
    CFtpPath& GetSourceRoot() { return m_sourceRoot; }
    CFtpPath& GetDestinationRoot() { return m_destinationRoot; }
    CDataFile* GetCurrentFile() const { return m_pCurrentFile; }
    CMFCObjNode* GetFileTree() const { return m_pFileTree; }

protected:
    // The put of one file: skip, make and check the destination file, copy, count. The local end
    // copies with the file's own copy (for two local files the system's), every other end with
    // the block copy.
    bool PutFileWith(CDataFile* file, bool ownCopy);
    // The same put with another copy from the file into its destination file.
    bool PutFileWith(CDataFile* file, const std::function<bool(CDataFile& destination)>& copy);
    // The skip of CSource::ShouldSkip, and also a file whose extension the operation's filter excludes,
    // counted as skipped.
    bool ShouldSkipOrExcluded(CDataFile* file);
    // Where a file of the other end lands below base: a copied folder (a tree of more than one
    // node) keeps its own name, then the file's folder relative to its tree's root, then its name
    // with its extension as it is, unless base already names a file. namedAfterSource, when given,
    // tells whether the name came from the file rather than from base.
    static CFtpPath PlaceBelow(const CFtpPath& base, const CDataFile& file, const CFtpPath& root,
        bool* namedAfterSource = nullptr);
    // The same for a file at location of the tree whose node (or root) is node.
    static CFtpPath PlaceBelow(const CFtpPath& base, const CFtpPath& location, CMFCObjNode* node,
        const CFtpPath& root, bool* namedAfterSource = nullptr);
    // PlaceBelow for one file after another: the place of the folder part is worked out once for
    // the files that share it (those of one folder, one after another, below one base and root),
    // and only the name is set for each. The same places as PlaceBelow's, for far less work per
    // file.
    class CPlaces {
    public:
        CFtpPath Place(const CFtpPath& base, const CFtpPath& location, CMFCObjNode* node, const CFtpPath& root,
            bool* namedAfterSource = nullptr);

    private:
        bool m_bKnown = false;
        bool m_bAppendsRootFolder = false;
        CFtpPath m_base;
        CFtpPath m_root;
        CFtpPath m_location; // of the last file placed; only its drive and folder count
        CFtpPath m_folder;   // the place of them all before the name is set
    };
    // Destroys the current data file and takes the new one (may be null).
    void SetCurrentFile(CDataFile* file);
    // Deletes the file tree and takes the new one (may be null).
    void SetFileTree(CMFCObjNode* root);

    CZemItem m_item;
    CFtpPath m_sourceRoot;
    CFtpPath m_destinationRoot;

private:
    CDataFile* m_pCurrentFile = nullptr; // owned
    CMFCObjNode* m_pFileTree = nullptr;  // owned
};
