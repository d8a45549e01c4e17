#include "model/log/LogFile.h"

#include "model/location/FilePath.h"
#include "model/log/OSVersion.h"
#include "model/core/TextUtils.h"
#include "platform/system/Clock.h"
#include "platform/files/FileSystem.h"
#include "platform/text/StrUtil.h"
#include "platform/system/SystemInfo.h"

#include <cerrno>
#include <mutex>

namespace {

// A run appends a line per file and flushes at the ends of its steps; a step of a million files
// would otherwise hold all of their lines at once. Written in pieces of about this size instead,
// each ending with a whole line.
constexpr size_t kFlushBytes = 64 * 1024;

struct LogState {
    std::mutex mutex;
    quillon::CUniqueFd fd;
    std::string path;
    std::string buffer;
    bool enabled = true;
    bool openFailed = false;
    int writeErrors = 0;
};

// Never destroyed: a static object's destructor may still log at exit.
LogState& State()
{
    static LogState* const state = new LogState();
    return *state;
}

bool CanWrite(const LogState& state)
{
    return state.enabled && !state.openFailed && state.fd.IsOpen();
}

bool FlushLocked(LogState& state, const std::string& text)
{
    state.buffer += text;
    bool written = true;
    if (CanWrite(state)) {
        if (!quillon::WriteAll(state.fd.Get(), state.buffer)) {
            // A full disk must not stop a transfer run: the lines are dropped and counted.
            ++state.writeErrors;
            written = false;
        }
    }
    // Pending text never outlives a flush, whether it was written or not.
    state.buffer.clear();
    return written;
}

bool CloseLocked(LogState& state)
{
    bool flushed = FlushLocked(state, std::string());
    // On a network file system a failed write may only show when the file is closed.
    if (!state.fd.Close() && errno != EINTR) {
        ++state.writeErrors;
        flushed = false;
    }
    state.openFailed = false;
    return flushed;
}

// "<current folder>/<program>.log".
std::string DefaultLogPath()
{
    CFilePath name(quillon::ProgramName());
    name.SetExtension("log");
    const std::string folder = quillon::CurrentFolder();
    if (folder.empty())
        return name.GetFileName(true);
    return folder + "/" + name.GetFileName(true);
}

bool WriteBannerLocked(LogState& state, const std::string& tag, const std::string& text,
    bool withTime)
{
    const std::string stamp = withTime ? CLogFile::GetTimeStamp() : std::string();
    // A banner is one line, whatever the text names (a solution's path, a box's text).
    return FlushLocked(state, quillon::StrFormat("%-10s : %s  %-50s%s", tag.c_str(), stamp.c_str(),
        quillon::EscapeControls(text).c_str(), "\r\n"));
}

bool LogOSVersionLocked(LogState& state)
{
    if (!CanWrite(state))
        return true;
    return WriteBannerLocked(state, "=OS=", COSVersion().GetDescription(), false);
}

} // namespace

void CLogFile::EnableFromOptions(const std::string& options, const std::string& keyword)
{
    const std::string wanted = quillon::ToUpperAscii(keyword);
    std::string rest = quillon::ToUpperAscii(options);
    bool enabled = false;
    while (!rest.empty()) {
        if (GetNextNonEmptyPart(rest, "-/ ") == wanted) {
            enabled = true;
            break;
        }
    }
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.enabled = enabled;
}

bool CLogFile::Open(const std::string& path)
{
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.openFailed || !state.enabled)
        return false;
    if (state.fd.IsOpen() && ((path.empty() && !state.path.empty()) || path == state.path))
        return true;
    CloseLocked(state);
    state.path = path.empty() ? DefaultLogPath() : path;
    // Appending only: an existing month's file keeps its lines, and every write lands at its end.
    state.fd = quillon::OpenForAppending(state.path);
    if (!state.fd.IsOpen())
        state.openFailed = true;
    return !state.openFailed;
}

bool CLogFile::Close()
{
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return CloseLocked(state);
}

void CLogFile::Append(const std::string& text)
{
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.buffer += text;
}

void CLogFile::AppendLine(const std::string& text)
{
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.buffer.append(text).append("\r\n");
    if (state.buffer.size() >= kFlushBytes)
        FlushLocked(state, std::string());
}

bool CLogFile::Flush(const std::string& text)
{
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return FlushLocked(state, text);
}

std::string CLogFile::GetTimeStamp()
{
    const struct tm local = quillon::LocalTime(quillon::Now());
    char text[64];
    const size_t length = strftime(text, sizeof text, "'%m/%d/%Y %H:%M:%S'", &local);
    return std::string(text, length);
}

bool CLogFile::WriteBanner(const std::string& tag, const std::string& text, bool withTime)
{
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return WriteBannerLocked(state, tag, text, withTime);
}

bool CLogFile::LogAppStart(const std::string& text)
{
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!CanWrite(state))
        return true;
    const bool banner = WriteBannerLocked(state, "==Start App", text, true);
    return LogOSVersionLocked(state) && banner;
}

bool CLogFile::LogOSVersion()
{
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return LogOSVersionLocked(state);
}

bool CLogFile::LogAppExit(const std::string& text)
{
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!CanWrite(state))
        return true;
    const bool banner = WriteBannerLocked(state, "==Exit App", text, true);
    return FlushLocked(state, "\r\n") && banner;
}

bool CLogFile::IsEnabled()
{
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.enabled;
}

bool CLogFile::IsOpen()
{
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.fd.IsOpen();
}

std::string CLogFile::GetPath()
{
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.path;
}

int CLogFile::GetWriteErrorCount()
{
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.writeErrors;
}
