#pragma once
// The file steps of the Solution Manager. A new solution file never replaces or truncates one that
// is there: it is written completely under a temporary name beside its target and then moved to
// the target name only if that name is still free, so a failure leaves neither a partial file nor a
// changed one.

#include <string>

namespace projectfiles {

// Creates target holding exactly content, readable by the user alone (a solution may carry FTP
// logins). FALSE with the system's reason (EEXIST's text when the name is taken).
bool WriteNewFile(const std::string& target, const std::string& content, std::string& reason);
// Creates target as a copy of the regular file source, with the source's permission bits.
bool CopyToNewFile(const std::string& source, const std::string& target, std::string& reason);
// Moves from to the name to unless an entry of that name exists.
bool MoveNoReplace(const std::string& from, const std::string& to, std::string& reason);

// Shows the file error box: the step, the path and the system's reason.
void ReportFileError(const std::string& action, const std::string& path, const std::string& reason);

} // namespace projectfiles
