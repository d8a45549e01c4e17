#pragma once
// One remote file of a transfer: a file listed on the from-site, or the target of a file put into
// the to-site. It borrows the connection of its source's client and enters or creates its remote
// folder before it moves blocks in binary mode.
//
// A file is finished only when the server confirms it: a download ends when the server has
// confirmed the whole file, an upload counts only when its final reply is good. An upload never
// leaves a part of a file under the target's name, new or replaced: it goes to a temporary name in
// the target's folder and is renamed over the final name once confirmed, so a server or connection
// that dies mid-upload leaves at most a stray temporary file. Before the first upload of a side the
// server is asked once whether it renames files at all (a small file put, renamed and removed); one
// that refuses gets every upload straight to its name, which the log says once, and a failed upload
// is then removed again while the connection still works. A server whose file system allows
// shorter names than most may refuse the temporary name (longer than the target's) of a name it
// takes: that file goes through the shortest temporary name instead, which the log says once a
// run. Where that is refused too, the refusal is not about the name's length: a file the server
// holds is then that file's error and stays as it was; only a name the server holds in no case
// goes straight to it (said once a run), a cut-off part of it removed again. A name held in no case
// is one whose folder's listing holds no name that folds alike (as a server whose storage ignores
// case compares names) and whose modification time the server does not give when asked just
// before: a file put there after the listing is held too.

#include "engine/ftp/FtpTransport.h"
#include "engine/run/DataFile.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class CFtpFile : public CDataFile {
public:
    // What the files of one side of an FTP source share about its connection during one
    // operation: the folders known to exist (entered or created), the names each folder held when
    // it was first entered, the folders it made for the folder files were last put into, and the
    // one file whose transfer holds the connection.
    class CSide {
    public:
        bool KnowsFolder(const std::string& folder) const { return m_folders.count(folder) != 0; }
        // A folder that exists; names are the files it holds, or unknown.
        void AddFolder(const std::string& folder, const std::set<std::string>* names);
        // FALSE when the folder's names are not known.
        bool HoldsName(const std::string& folder, const std::string& name, bool& holds) const;
        // FALSE only when the folder's names are known and none of them folds as the name does.
        bool MayHoldName(const std::string& folder, const std::string& name) const;
        void AddName(const std::string& folder, const std::string& name);
        // The folder a file is about to be put into: the folders made for another one are no
        // longer this side's to remove.
        void SetFolderAtHand(const std::string& folder);
        // A folder the side made (the server took its MKD) for the folder at hand, after those
        // made before it.
        void AddMadeFolder(const std::string& folder);
        // Removes the folders made for the folder at hand, innermost first, with RMD, which
        // servers refuse on a folder that holds anything: a stop before a file lands there leaves
        // them empty. The first one that stays keeps those around it. They are forgotten; nothing
        // of it is an error.
        void RemoveEmptyFoldersMade(quillon::CFtpTransport* connection);
        // Closes the file that holds the connection, unless it is this one.
        void TakeConnection(CFtpFile* file);
        void LetGo(const CFtpFile* file);
        void Forget();

        // Whether the server renames files: not asked yet, it does, or it refuses.
        enum class Renames { Unknown, Work, Refused };
        Renames GetRenames() const { return m_renames; }
        void SetRenames(Renames renames) { m_renames = renames; }

    private:
        // A folder's names as listed, and their case-folded keys.
        struct Names {
            std::set<std::string> spelt;
            std::set<uint64_t> folded;
            void Add(const std::string& name);
        };
        Renames m_renames = Renames::Unknown;
        std::set<std::string> m_folders;
        std::map<std::string, Names> m_names;
        std::string m_folderAtHand;
        std::vector<std::string> m_madeFolders; // outermost first
        CFtpFile* m_pHolder = nullptr;          // not owned
    };

    // A listed file (the node's path), or a target path; the connection and the side are the
    // source's (either may be null).
    CFtpFile(CMFCObjNode* node, quillon::CFtpTransport* connection, CSide* side);
    CFtpFile(const CFtpPath& location, quillon::CFtpTransport* connection, CSide* side);
    // A transfer still open is given up.
    ~CFtpFile() override;

    // Gives a transfer still open up rather than finish it: only Close keeps an upload.
    void Destroy() override;
    bool IsOpen() const override;
    // Enters the file's folder. Failures: no connection and a folder that cannot be entered,
    // code 11; an exception, code 7.
    bool CheckSource() override;
    // Enters the file's folder, or enters or creates each level from the top. Failures as for
    // CheckSource.
    bool CheckDestination() override;
    // Opens the remote file for reading or writing; a failed open is reported with code 8
    // (reading) or 9 (writing), and an upload whose every name the server refused for good with
    // code 4, as that file's error only.
    bool Open(int mode) override;
    // FALSE, reported with code 8, when the server did not send the whole file.
    bool Read(CByteBuffer& block) override;
    bool Write(const CByteBuffer& block) override;
    // After writing: TRUE only when the server confirmed the upload and it took the target's name.
    bool Close() override;
    // Gives the transfer up; an upload leaves the target as it was.
    void Discard() override;
    // Code 9 with the server's reply or the failure of the connection.
    void ReportWriteFailure(const CDataFile* source) override;

    // The remote path the file is read from or written to.
    std::string GetRemotePath() const;
    // The folder of the file as a remote path, "/" at its end.
    std::string GetRemoteFolder() const;

private:
    bool ReportMissingConnection();
    bool EnterFolder(const std::string& folder, bool withNames);
    // Asks the server, in the file's folder, whether it renames files, when the side does not
    // know yet: a server that refuses is noted on the side and in the log.
    void LearnRenames(const std::string& folder, const std::string& name);
    // After the server refused the upload's temporary name for good: opens the shortest temporary
    // name for writing instead, or, where that is refused too, the target's own name when the
    // folder's listing holds it in no case (unheld) and the server does not confirm it is there.
    // TRUE when one of them opened.
    bool OpenAfterRefusal(const std::string& path, bool unheld);
    // Gets rid of an upload's remote part; a failure leaves only a stray temporary file.
    void RemovePartial();
    void EndTransfer();

    quillon::CFtpTransport* m_pConnection; // not owned
    CSide* m_pSide;                        // not owned
    bool m_bOpen = false;
    bool m_bWriting = false;
    // The upload replaces a file that the listing of its folder showed.
    bool m_bReplacesFile = false;
    // Where an upload goes: the target itself or a temporary name beside it.
    std::string m_strUploadPath;
    std::string m_strFailure;
};
