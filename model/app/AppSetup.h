#pragma once
// The first-start step that an installer did on Windows: the folders the programs expect.

#include <string>

// Creates, where missing, the application data folder chain (the product folder with "Projects",
// "Database" and "Zip") and the user folder chain under the documents folder ("My Parvelle" with
// "My SourceFiles", its "Graphics", and "My BackupFiles"). Folders that exist are left as they
// are. FALSE with the cause in error when a folder cannot be had.
bool PrepareUserFolders(std::string& error);
