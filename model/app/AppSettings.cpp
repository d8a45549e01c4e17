/*
 * Backs CAppSettings with four settings cached in a mutex-guarded, function-local singleton. The
 * getters fill the cache lazily from the settings store, and SaveSettings writes it back. Every
 * folder and file path is built fresh on each call from the platform's known folders or from other
 * getters. Each cached getter checks the cache under the lock, reads the store with the lock
 * released, then stores its value only if no other thread got there first.
 */
#include "model/app/AppSettings.h"

#include "model/location/FilePath.h"
#include "model/app/SystemUtils.h"
#include "platform/system/Clock.h"
#include "platform/files/FileSystem.h"
#include "platform/desktop/SettingsStore.h"
#include "platform/text/StrUtil.h"
#include "platform/system/SystemInfo.h"

#include <mutex>

using quillon::StrFormat;

namespace {

// The cached values live as long as the process; both programs' threads may ask for them.
struct CSettingsCache {
    std::mutex mutex;
    // An empty field means not yet read, so a setting whose stored value is empty is read from the
    // store again on every call.
    std::string home;
    std::string curProject;
    std::string selNode;
    std::string leftTab;
};

CSettingsCache& Cache()
{
    // Built on first use; the language makes that first construction thread-safe.
    static CSettingsCache cache;
    return cache;
}

quillon::CSettingsStore Store()
{
    // A new store object for each access, opened on the program key.
    return quillon::CSettingsStore(CAppSettings::kProgramKey);
}

// The folder of the running executable, with its final "/"; empty when the system cannot tell.
std::string ExecutableFolder()
{
    const std::string path = quillon::ExecutablePath();
    const size_t slash = path.rfind('/');
    // For "/opt/p/bin/app" this gives "/opt/p/bin/"; a path without '/' gives empty text.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

std::string CAppSettings::ReadSetting(const std::string& name)
{
    return Store().Read(kSettingsSection, name).value_or(std::string());
}

bool CAppSettings::WriteSetting(
    const std::optional<std::string>& text, const std::optional<std::string>& name)
{
    quillon::CSettingsStore store = Store();
    // The name is checked before the text, so a missing name deletes the whole section even when
    // text is given.
    if (!name)
        return store.DeleteSection(kSettingsSection);
    if (!text)
        return store.DeleteValue(kSettingsSection, *name);
    return store.Write(kSettingsSection, *name, *text);
}

void CAppSettings::LoadSettings()
{
    GetHome();
    GetCurProject();
    GetSelNode();
    GetLeftTab();
}

bool CAppSettings::SaveSettings()
{
    // Through the getters, so a value nobody asked for is written back as it was read rather
    // than emptied.
    const std::string curProject = GetCurProject();
    const std::string selNode = GetSelNode();
    // The cache is filled through the getter, then the raw cached text is written, so a stored
    // text is saved back unchanged rather than as its parsed number.
    GetLeftTab();
    std::string leftTab;
    {
        std::lock_guard<std::mutex> lock(Cache().mutex);
        leftTab = Cache().leftTab;
    }
    bool ok = WriteSetting(curProject, std::string("CurProject"));
    // WriteSetting runs before ok is tested, so every value is attempted even after an earlier
    // failure.
    ok = WriteSetting(selNode, std::string("SelNode")) && ok;
    ok = WriteSetting(leftTab, std::string("LeftTab")) && ok;
    return ok;
}

void CAppSettings::ResetCacheForTesting()
{
    CSettingsCache& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    cache.home.clear();
    cache.curProject.clear();
    cache.selNode.clear();
    cache.leftTab.clear();
}

std::string CAppSettings::GetHome()
{
    CSettingsCache& cache = Cache();
    {
        std::lock_guard<std::mutex> lock(cache.mutex);
        if (!cache.home.empty())
            return cache.home;
    }
    // Read with the lock released; two threads may both read the store, and the first to store its
    // result below wins.
    std::string home = ReadSetting("Home");
    if (!home.empty())
        home = AddTrailingSlash(home, '/');
    else
        home = ExecutableFolder();
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (cache.home.empty())
        cache.home = home;
    return cache.home;
}

std::string CAppSettings::GetCurProject()
{
    CSettingsCache& cache = Cache();
    {
        std::lock_guard<std::mutex> lock(cache.mutex);
        if (!cache.curProject.empty())
            return cache.curProject;
    }
    std::string path = ReadSetting("CurProject");
    // This default is not written to the store here; SaveSettings writes it out at exit.
    if (path.empty())
        path = GetProjectsFolder() + "SampleProject.dat";
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (cache.curProject.empty())
        cache.curProject = path;
    return cache.curProject;
}

void CAppSettings::SetCurProject(const std::string& path)
{
    std::lock_guard<std::mutex> lock(Cache().mutex);
    // Setting an empty path makes the next GetCurProject read the store again.
    Cache().curProject = path;
}

std::string CAppSettings::GetSelNode()
{
    CSettingsCache& cache = Cache();
    {
        std::lock_guard<std::mutex> lock(cache.mutex);
        if (!cache.selNode.empty())
            return cache.selNode;
    }
    const std::string guid = ReadSetting("SelNode");
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (cache.selNode.empty())
        cache.selNode = guid;
    return cache.selNode;
}

void CAppSettings::SetSelNode(const std::string& guid)
{
    std::lock_guard<std::mutex> lock(Cache().mutex);
    Cache().selNode = guid;
}

int CAppSettings::GetLeftTab()
{
    CSettingsCache& cache = Cache();
    {
        std::lock_guard<std::mutex> lock(cache.mutex);
        if (!cache.leftTab.empty())
            return quillon::AtoiAscii(cache.leftTab);
    }
    const std::string index = ReadSetting("LeftTab");
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (cache.leftTab.empty())
        cache.leftTab = index;
    return quillon::AtoiAscii(cache.leftTab);
}

void CAppSettings::SetLeftTab(int index)
{
    std::lock_guard<std::mutex> lock(Cache().mutex);
    // Stored as decimal text, so 2 becomes "2", the form SaveSettings writes.
    Cache().leftTab = StrFormat("%d", index);
}

std::string CAppSettings::GetCompany()
{
    return "Quillon";
}

std::string CAppSettings::GetProduct()
{
    return "Parvelle";
}

std::string CAppSettings::GetMyDocumentsFolder()
{
    return GetPersonalFolder();
}

std::string CAppSettings::GetUserFolder()
{
    // For a documents folder "/home/u" this gives "/home/u/My Parvelle/".
    return AddTrailingSlash(GetMyDocumentsFolder(), '/') + "My Parvelle/";
}

std::string CAppSettings::GetSourceFilesFolder()
{
    return GetUserFolder() + "My SourceFiles/";
}

std::string CAppSettings::GetGraphicsFolder()
{
    return GetSourceFilesFolder() + "Graphics/";
}

std::string CAppSettings::GetBackupFilesFolder()
{
    return GetUserFolder() + "My BackupFiles/";
}

std::string CAppSettings::GetAppDataFolder()
{
    return AddTrailingSlash(GetAppDataRoot(), '/') + "Parvelle/";
}

std::string CAppSettings::GetProjectsFolder()
{
    return GetAppDataFolder() + "Projects/";
}

std::string CAppSettings::GetZipFolder()
{
    const std::string folder = GetAppDataFolder() + "Zip/";
    // One level, the user's alone (archives of the user's files wait here). A failure is not
    // reported: the archive step names the folder in its own error.
    quillon::MakeFolder(folder, quillon::FolderAccess::kPrivate);
    return folder;
}

std::string CAppSettings::GetDatabaseFolder()
{
    return GetAppDataFolder() + "Database/";
}

std::string CAppSettings::GetDatabaseFile()
{
    return GetDatabaseFolder() + "Parvelle.db";
}

std::string CAppSettings::GetVersionJournalFile()
{
    return GetDatabaseFolder() + "Versions.journal";
}

std::string CAppSettings::GetLogFileName()
{
    const struct tm now = quillon::LocalTime(quillon::Now());
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets. %02d pads the month to two
    // digits, so the name changes each month.
    return "Parvelle" + StrFormat("_%02d_%02d", now.tm_year + 1900, now.tm_mon + 1) + ".log";
}

std::string CAppSettings::GetLogFilePath()
{
    return GetDatabaseFolder() + GetLogFileName();
}

std::string CAppSettings::GetExcludeFile()
{
    return GetProjectsFolder() + "Exclude.txt";
}

std::string CAppSettings::GetWaitAnimationFile()
{
    return GetHome() + "FINDCOMP.AVI";
}

std::string CAppSettings::GetHelpUrl()
{
    // Blanks around the stored host are trimmed; an empty result falls back to kDefaultHelpHost.
    std::string host = quillon::TrimAscii(ReadSetting(kHelpHostValue));
    if (host.empty())
        host = kDefaultHelpHost;
    return "https://" + host + "/index.htm";
}
