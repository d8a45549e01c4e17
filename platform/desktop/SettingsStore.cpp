/*
 * Keeps one program's settings in an INI-style file named after the program key, in the Quillon
 * folder under the config folder. Load parses the whole file into ordered sections, the first
 * being the unnamed one for lines before any header, and lookups match names without regard to
 * case. Each change runs through Change: it makes the folder, takes CSettingsWriteLock, loads,
 * lets a callback edit the sections, and saves atomically only when the callback reports a change.
 */
#include "platform/desktop/SettingsStore.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/FileSystem.h"
#include "platform/desktop/KnownFolders.h"
#include "platform/text/StrUtil.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

namespace quillon {
namespace {

bool IsValidProgramKey(const std::string& key)
{
    // The key becomes part of a file name, so it must be a single path component with no zero
    // byte; for "a/b" FilePath gives an empty path.
    return !key.empty() && key != "." && key != ".." && key.find('/') == std::string::npos
        && key.find('\0') == std::string::npos;
}

// A name must come back from the file as it went in: nothing the reader splits at, nothing it
// trims, and no first character that makes a line a comment or a section.
bool IsValidName(const std::string& name)
{
    // The explicit length 7 takes the zero byte into the set; built from the literal alone the
    // string would end before it.
    if (name.empty() || name.find_first_of(std::string("=[]\r\n\0", 7)) != std::string::npos)
        return false;
    // Parse trims names, so " width" would be read back as "width".
    if (TrimAscii(name) != name)
        return false;
    return name.front() != ';' && name.front() != '#';
}

// Section names follow the same rule; the empty name is the key itself.
bool IsValidSectionName(const std::string& name)
{
    return name.empty() || IsValidName(name);
}

std::string InvalidName(const std::string& name)
{
    return StrFormat("The settings name \"%s\" is not valid", name.c_str());
}

std::string UnknownFile()
{
    return "The settings file is not known (HOME is not set or the key is not valid)";
}

// Held across load, change and save, so that no change is lost between reading the file and
// renaming the new one into place: the mutex orders this process's threads, and an advisory lock
// on a file beside the settings file orders the processes (both programs share the files).
class CSettingsWriteLock {
public:
    explicit CSettingsWriteLock(const std::string& settingsPath)
        : m_guard(Mutex()), m_path(settingsPath + ".lock"),
          m_fd(::open(m_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600))
    {
        // A failed open leaves result at -1, so the errno of open becomes the error.
        int result = m_fd.IsOpen() ? 0 : -1;
        // A flock interrupted by a signal (EINTR) is tried again; any other failure ends the loop
        // with its errno.
        while (result == 0 && (result = ::flock(m_fd.Get(), LOCK_EX)) != 0 && errno == EINTR)
            result = 0;
        m_error = result == 0 ? 0 : errno;
    }

    // FALSE with the cause when the lock could not be had.
    bool Held(std::string* error) const
    {
        if (m_error != 0 && error)
            *error = StrFormat("Cannot lock %s: %s", m_path.c_str(), std::strerror(m_error));
        return m_error == 0;
    }

private:
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }

    // Members are made in declaration order, so the process mutex is taken before the lock file is
    // opened and flocked; on destruction the file is closed, dropping the flock, before the mutex
    // is released.
    std::lock_guard<std::mutex> m_guard;
    std::string m_path;
    CUniqueFd m_fd;
    int m_error = 0;
};

} // namespace

CSettingsStore::CSettingsStore(std::string programKey) : m_strProgramKey(std::move(programKey)) {}

std::string CSettingsStore::FilePath() const
{
    const std::string config = ConfigFolder();
    if (config.empty() || !IsValidProgramKey(m_strProgramKey))
        return std::string();
    // For the key "viewer" and the config folder "/home/u/.config" this gives
    // "/home/u/.config/Quillon/viewer.ini".
    return config + "/Quillon/" + m_strProgramKey + ".ini";
}

// Only backslash, newline and carriage return are escaped: a value holding a, a backslash, b and a
// line break is written as a\\b\n.
std::string CSettingsStore::EscapeValue(const std::string& value)
{
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c; break;
        }
    }
    return out;
}

std::string CSettingsStore::UnescapeValue(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it stands.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[i + 1];
        if (next == '\\')
            out += '\\';
        else if (next == 'n')
            out += '\n';
        else if (next == 'r')
            out += '\r';
        else {
            // Not one of ours (a hand-edited file): kept as it stands.
            out += '\\';
            out += next;
        }
        ++i;
    }
    return out;
}

CSettingsStore::Section* CSettingsStore::FindSection(Sections& sections, const std::string& name)
{
    for (Section& section : sections)
        if (EqualsNoCaseAscii(section.name, name))
            return &section;
    return nullptr;
}

// A header whose name matches an earlier one continues that section, a repeated value name takes
// the later value but keeps its first spelling and place, and lines without "=" or with an
// unclosed "[" are dropped; text after "]" is ignored.
CSettingsStore::Sections CSettingsStore::Parse(const std::string& text)
{
    Sections sections;
    sections.push_back(Section{});
    // current is re-pointed after each push_back, since growing the vector can move every section.
    Section* current = &sections.front();
    for (const std::string_view view : SplitLines(text)) {
        const std::string line(view);
        size_t first = 0;
        while (first < line.size() && IsSpaceAscii(line[first]))
            ++first;
        if (first == line.size() || line[first] == ';' || line[first] == '#')
            continue;
        if (line[first] == '[') {
            const size_t close = line.find(']', first + 1);
            if (close == std::string::npos)
                continue;
            const std::string name = TrimAscii(line.substr(first + 1, close - first - 1));
            current = FindSection(sections, name);
            if (!current) {
                sections.push_back(Section{name, {}});
                current = &sections.back();
            }
            continue;
        }
        const size_t equals = line.find('=', first);
        if (equals == std::string::npos)
            continue;
        const std::string name = TrimAscii(line.substr(first, equals - first));
        if (name.empty())
            continue;
        // Only the name is trimmed: "a = b" gives the name "a" and the value " b".
        std::string value = UnescapeValue(line.substr(equals + 1));
        bool replaced = false;
        for (auto& entry : current->values) {
            if (EqualsNoCaseAscii(entry.first, name)) {
                entry.second = std::move(value);
                replaced = true;
                break;
            }
        }
        if (!replaced)
            current->values.emplace_back(name, std::move(value));
    }
    return sections;
}

// Named sections without values are left out, so emptying a section drops its header; the unnamed
// section comes first with no header, and a blank line separates sections.
std::string CSettingsStore::Format(const Sections& sections)
{
    std::string text;
    for (const Section& section : sections) {
        if (!section.name.empty()) {
            if (section.values.empty())
                continue;
            if (!text.empty())
                text += "\n";
            text += "[" + section.name + "]\n";
        }
        for (const auto& [name, value] : section.values)
            text += name + "=" + EscapeValue(value) + "\n";
    }
    return text;
}

// A file that does not exist (ENOENT) reads as empty settings and gives TRUE with only the unnamed
// section; any other read failure gives FALSE.
bool CSettingsStore::Load(Sections& sections, std::string* error) const
{
    const std::string path = FilePath();
    if (path.empty()) {
        if (error)
            *error = UnknownFile();
        return false;
    }
    std::string text;
    if (!ReadWholeFile(path, text)) {
        if (errno != ENOENT) {
            if (error)
                *error = StrFormat("Cannot read %s: %s", path.c_str(), std::strerror(errno));
            return false;
        }
        text.clear();
    }
    sections = Parse(text);
    return true;
}

bool CSettingsStore::Save(const Sections& sections, std::string* error) const
{
    // A settings file that is a link (dot-file managers keep them so) stays one: the new file
    // replaces the link's target.
    return WriteFileAtomically(FinalLinkTarget(FilePath()), Format(sections), 0600, error);
}

bool CSettingsStore::Change(
    const std::function<bool(Sections& sections)>& change, std::string* error)
{
    const std::string path = FilePath();
    if (path.empty()) {
        if (error)
            *error = UnknownFile();
        return false;
    }
    // The folder is made before the lock, because the lock file lives beside the settings file
    // inside it.
    if (!MakeFolderChain(path.substr(0, path.rfind('/')), FolderAccess::kPrivate, error))
        return false;
    const CSettingsWriteLock lock(path);
    Sections sections;
    if (!lock.Held(error) || !Load(sections, error))
        return false;
    // A callback that reports no change skips the save and still counts as success: deleting an
    // absent value returns TRUE and leaves the file untouched.
    return !change(sections) || Save(sections, error);
}

std::optional<std::string> CSettingsStore::Read(
    const std::string& section, const std::string& name) const
{
    Sections sections;
    // Every failure, an unreadable file or an unknown path alike, reads as an absent value.
    if (!Load(sections, nullptr))
        return std::nullopt;
    const Section* found = FindSection(sections, section);
    if (!found)
        return std::nullopt;
    for (const auto& entry : found->values)
        if (EqualsNoCaseAscii(entry.first, name))
            return entry.second;
    return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> CSettingsStore::ReadSection(
    const std::string& section) const
{
    Sections sections;
    if (!Load(sections, nullptr))
        return {};
    const Section* found = FindSection(sections, section);
    return found ? found->values : std::vector<std::pair<std::string, std::string>>();
}

bool CSettingsStore::Write(const std::string& section, const std::string& name,
    const std::string& value, std::string* error)
{
    if (!IsValidSectionName(section) || !IsValidName(name)) {
        if (error)
            *error = InvalidName(IsValidName(name) ? section : name);
        return false;
    }
    // A registry text ends at its first zero byte; keep the same meaning.
    const std::string stored = value.substr(0, value.find('\0'));
    return Change(
        [&](Sections& sections) {
            // A name already present keeps its first spelling and place and only takes the new
            // value: writing "Size" over "size" still writes "size=".
            Section* target = FindSection(sections, section);
            if (!target) {
                sections.push_back(Section{section, {}});
                target = &sections.back();
            }
            for (auto& entry : target->values) {
                if (EqualsNoCaseAscii(entry.first, name)) {
                    entry.second = stored;
                    return true;
                }
            }
            target->values.emplace_back(name, stored);
            return true;
        },
        error);
}

bool CSettingsStore::DeleteValue(
    const std::string& section, const std::string& name, std::string* error)
{
    return Change(
        [&](Sections& sections) {
            Section* target = FindSection(sections, section);
            // FALSE when nothing matched, so Change writes nothing.
            return target && std::erase_if(target->values, [&name](const auto& entry) {
                return EqualsNoCaseAscii(entry.first, name);
            }) != 0;
        },
        error);
}

bool CSettingsStore::DeleteSection(const std::string& section, std::string* error)
{
    return Change(
        [&](Sections& sections) {
            Section* target = FindSection(sections, section);
            if (!target)
                return false;
            // The unnamed section is emptied in place; a named one is removed from the list.
            if (section.empty())
                target->values.clear();
            else
                std::erase_if(sections, [&section](const Section& entry) {
                    return EqualsNoCaseAscii(entry.name, section);
                });
            return true;
        },
        error);
}

} // namespace quillon
