#pragma once
// Deleting a local file that a transfer is done with (an intermediate archive, or a source file
// the job asks to remove).

#include <string>

// Removes the file the location text names: a regular file, or a link to one (the link goes, its
// target stays). A folder, a link to a folder, a FIFO, socket or device is refused. A share path
// goes through its share. FALSE with the system's reason otherwise.
bool DeleteLocalFile(const std::string& location, std::string& reason);
