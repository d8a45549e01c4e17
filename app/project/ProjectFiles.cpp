#include "app/project/ProjectFiles.h"

#include "model/app/SystemUtils.h"
#include "platform/files/FileCopy.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/FileSystem.h"
#include "platform/versions/ReplacementFile.h"
#include "platform/text/StrUtil.h"

#include <cerrno>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace projectfiles {

namespace {

// A fresh hidden file beside the target (same file system, so the final move is a rename), made
// 0600 by mkstemp. Its name ends in no ".dat", so a scan never lists it.
quillon::CUniqueFd MakeTemporaryBeside(const std::string& target, std::string& temporary,
    std::string& reason)
{
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string pattern = folder + ".new-solution.XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    quillon::CUniqueFd fd(::mkstemp(buffer.data()));
    if (!fd.IsOpen()) {
        reason = quillon::SystemErrorText(errno);
        return fd;
    }
    temporary.assign(buffer.data());
    return fd;
}

bool PlaceTemporary(const std::string& temporary, const std::string& target, std::string& reason)
{
    if (MoveNoReplace(temporary, target, reason))
        return true;
    ::unlink(temporary.c_str());
    return false;
}

} // namespace

bool WriteNewFile(const std::string& target, const std::string& content, std::string& reason)
{
    std::string temporary;
    quillon::CUniqueFd fd = MakeTemporaryBeside(target, temporary, reason);
    if (!fd.IsOpen())
        return false;
    if (!quillon::WriteAll(fd.Get(), content) || !fd.Close()) {
        reason = quillon::SystemErrorText(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return PlaceTemporary(temporary, target, reason);
}

bool CopyToNewFile(const std::string& source, const std::string& target, std::string& reason)
{
    std::string temporary;
    quillon::CUniqueFd fd = MakeTemporaryBeside(target, temporary, reason);
    if (!fd.IsOpen())
        return false;
    fd.Close();
    // The copy replaces the empty temporary file only once it is complete.
    if (!quillon::CopyRegularFile(source, temporary, reason)) {
        ::unlink(temporary.c_str());
        return false;
    }
    return PlaceTemporary(temporary, target, reason);
}

bool MoveNoReplace(const std::string& from, const std::string& to, std::string& reason)
{
    const int moved = quillon::MoveIntoPlaceNoReplace(from, to);
    if (moved == 1)
        return true;
    reason = quillon::SystemErrorText(moved == 0 ? EEXIST : errno);
    return false;
}

void ReportFileError(const std::string& action, const std::string& path, const std::string& reason)
{
    // One line, whatever the names in the action and the path hold.
    ErrorBox(quillon::EscapeControls(quillon::StrFormat("An error occurred while %s %s: %s", action.c_str(),
        path.c_str(), reason.c_str())));
}

} // namespace projectfiles
