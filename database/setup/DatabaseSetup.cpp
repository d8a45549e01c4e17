#include "database/setup/DatabaseSetup.h"

#include "database/setup/DatabaseSchema.h"
#include "model/app/AppSettings.h"
#include "model/app/AppSetup.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileSystem.h"
#include "platform/text/StrUtil.h"
#include "platform/versions/VersionJournal.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using quillon::StrFormat;

namespace {

// Removes the temporary file (and a journal SQLite may have left) unless it was moved into place.
class CTempFileGuard {
public:
    explicit CTempFileGuard(std::string path) : m_path(std::move(path)) {}
    ~CTempFileGuard()
    {
        if (m_path.empty())
            return;
        ::unlink(m_path.c_str());
        ::unlink((m_path + "-journal").c_str());
    }
    CTempFileGuard(const CTempFileGuard&) = delete;
    CTempFileGuard& operator=(const CTempFileGuard&) = delete;

    const std::string& Path() const { return m_path; }
    // The file now lives under its final name; nothing is left to remove.
    void Release() { m_path.clear(); }

private:
    std::string m_path;
};

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool ApplySchema(const std::string& path, std::string& error)
{
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)> db(raw, &sqlite3_close_v2);
    if (rc != SQLITE_OK) {
        error = StrFormat("Can't create database %s: %s", path.c_str(),
                          db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(rc));
        return false;
    }
    const std::string script = "BEGIN;\n" + std::string(GetDatabaseSchema()) + "\nCOMMIT;\n";
    char* rawMessage = nullptr;
    const int execRc = sqlite3_exec(db.get(), script.c_str(), nullptr, nullptr, &rawMessage);
    std::unique_ptr<char, decltype(&sqlite3_free)> message(rawMessage, &sqlite3_free);
    if (execRc != SQLITE_OK) {
        error = StrFormat("Can't create database %s: %s", path.c_str(),
                          message ? message.get() : sqlite3_errstr(execRc));
        return false;
    }
    // A failing close would mean the file may not be complete on disk.
    if (sqlite3_close(db.release()) != SQLITE_OK) {
        error = StrFormat("Can't create database %s: the file could not be closed", path.c_str());
        return false;
    }
    return true;
}

} // namespace

bool CreateDatabaseFile(const std::string& path, std::string& error)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0)
        return true;
    if (errno != ENOENT) {
        error = StrFormat("Can't check database %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }

    std::string pattern = FolderOf(path) + "/.Parvelle.db.XXXXXX";
    // mkstemp makes the file 0600: the database holds the user's transfer history.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        error = StrFormat("Can't create database %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    ::close(fd);
    CTempFileGuard temp(pattern);

    if (!ApplySchema(temp.Path(), error))
        return false;

    const int moved = quillon::MoveIntoPlaceNoReplace(temp.Path(), path);
    if (moved < 0) {
        error = StrFormat("Can't create database %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    // moved == 0: another start created the file first; theirs is kept, ours is removed.
    if (moved > 0) {
        temp.Release();
        quillon::SyncParentFolder(path);
    }
    return true;
}

bool PrepareUserData(std::string& error)
{
    if (!PrepareUserFolders(error))
        return false;
    // Both programs record their runs' versions in the one journal beside the database, manual
    // runs (which write no rows) as well as scheduled ones.
    quillon::UseVersionJournal(CAppSettings::GetVersionJournalFile());
    return CreateDatabaseFile(CAppSettings::GetDatabaseFile(), error);
}
