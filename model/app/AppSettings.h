#pragma once
// The main program's settings and every well-known folder and file of the system. Four settings
// values are kept in a process-wide cache: each is read from the settings store the first time it
// is asked for, changed in the cache while the program runs, and written back by SaveSettings when
// the program ends. Folders are returned with their final "/".

#include <optional>
#include <string>

class CAppSettings {
public:
    // The program key and the sub-key of the values in the settings store.
    static constexpr const char* kProgramKey = "Parvelle";
    static constexpr const char* kSettingsSection = "Settings";
    // The settings value that names the host of the online help; kDefaultHelpHost when unset.
    static constexpr const char* kHelpHostValue = "HelpHost";
    static constexpr const char* kDefaultHelpHost = "www.quillon.com";

    virtual ~CAppSettings() = default;

    // The value from the store, or an empty text when it is missing or cannot be read.
    static std::string ReadSetting(const std::string& name);
    // With a name and a text: sets the value. With a name and no text: deletes the value. With no
    // name: deletes all values of the settings. FALSE when the store cannot be written.
    static bool WriteSetting(const std::optional<std::string>& text,
        const std::optional<std::string>& name);
    // Fills the cache at program start.
    static void LoadSettings();
    // Writes CurProject, SelNode and LeftTab back as they stand, at program exit. FALSE when a
    // value could not be written.
    static bool SaveSettings();
    // Empties the cache, as at program start (tests only: the cache lives for the process).
    static void ResetCacheForTesting();

    // "Home": the installation's data folder. The settings value when set, else the folder of
    // the running executable; with its final "/".
    static std::string GetHome();
    // The solution opened last; the sample solution in the projects folder when none is set.
    static std::string GetCurProject();
    static void SetCurProject(const std::string& path);
    // GUID text of the node selected last; empty by default.
    static std::string GetSelNode();
    static void SetSelNode(const std::string& guid);
    // Index of the active tab of the left pane; 0 when none is set.
    static int GetLeftTab();
    static void SetLeftTab(int index);
    static std::string GetCompany();
    static std::string GetProduct();

    static std::string GetMyDocumentsFolder();
    static std::string GetUserFolder();
    static std::string GetSourceFilesFolder();
    static std::string GetGraphicsFolder();
    static std::string GetBackupFilesFolder();
    static std::string GetAppDataFolder();
    static std::string GetProjectsFolder();
    // Creates the folder (one level) when it is missing; a failure is not reported.
    static std::string GetZipFolder();
    static std::string GetDatabaseFolder();
    static std::string GetDatabaseFile();
    // The record of the versions runs make where a disk stores no mark on them (see
    // quillon::CVersionJournal), beside the database.
    static std::string GetVersionJournalFile();
    // "Parvelle_YYYY_MM.log" for the current local month.
    static std::string GetLogFileName();
    static std::string GetLogFilePath();
    static std::string GetExcludeFile();
    static std::string GetWaitAnimationFile();
    static std::string GetHelpUrl();
};
