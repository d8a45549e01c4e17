#pragma once
// The database part of the first-start step that an installer did on Windows: the programs
// expect the database file to exist with its tables, so it is created from the compiled-in
// schema when it is missing.

#include <string>

// Creates the database file at path from the schema when no file is there. The file is built
// under a temporary name in the same folder and moved into place only where nothing exists yet,
// so a program starting at the same moment never finds a half-built file and an existing file
// is never replaced. FALSE with the cause in error.
bool CreateDatabaseFile(const std::string& path, std::string& error);

// The start-up step of both programs and of parvelle-setup: the user's folders, the journal the
// process's runs record their versions in (CAppSettings::GetVersionJournalFile, made at its first
// record), then the database file in the database folder. FALSE with the cause in error.
bool PrepareUserData(std::string& error);
