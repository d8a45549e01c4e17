/*
 * Keeps a program's settings as an INI-style text file "<config>/Quillon/<key>.ini". Every read or
 * change loads and parses the whole file into Sections, whose first entry is the unnamed root
 * section; a change edits that list and writes all of it back with WriteFileAtomically. Section
 * and value names match case-insensitively in ASCII, and values are escaped so that backslashes
 * and line breaks survive the round trip. Each call loads the file anew, so it sees the file as it
 * is on disk.
 */
#include "platform/SettingsStore.h"

#include "platform/AtomicFile.h"
#include "platform/KnownFolders.h"
#include "platform/StrUtil.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillon {
namespace {

bool IsValidProgramKey(const std::string& key)
{
    // The key becomes a file name, so it may not be empty, "." or "..", or hold a "/".
    return !key.empty() && key != "." && key != ".." && key.find('/') == std::string::npos
        && key.find('\0') == std::string::npos;
}

// A name must come back from the file as it went in: nothing the reader splits at, nothing it
// trims, and no first character that makes a line a comment or a section.
bool IsValidName(const std::string& name)
{
    // The explicit length 7 keeps the NUL inside the set; the literal alone would end before it.
    if (name.empty() || name.find_first_of(std::string("=[]\r\n\0", 7)) != std::string::npos)
        return false;
    // Leading or trailing blanks would be lost, because Parse trims names.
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

// Creates every missing folder of the chain with mode 0700; folders that exist stay as they are.
bool MakeFolderChain(const std::string& folder, std::string* error)
{
    // A relative or empty folder comes from an unknown config folder.
    if (folder.empty() || folder.front() != '/') {
        if (error)
            *error = "The settings folder is not known (HOME is not set)";
        return false;
    }
    // Creates each prefix that ends before a "/", then the full path: "/h/.config/Quillon" makes
    // "/h", "/h/.config" and "/h/.config/Quillon"; starting at 1 skips the root itself.
    for (size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos != folder.size() && folder[pos] != '/')
            continue;
        const std::string part = folder.substr(0, pos);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            if (error)
                *error = StrFormat("Cannot create the folder %s: %s", part.c_str(),
                    std::strerror(errno));
            return false;
        }
    }
    struct stat info {};
    // stat follows links, so a link to a folder passes.
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        if (error)
            *error = StrFormat("%s is not a folder", folder.c_str());
        return false;
    }
    return true;
}

// The whole file; FALSE with errno set when it cannot be read (ENOENT when it does not exist).
bool ReadWholeFile(const std::string& path, std::string& data)
{
    data.clear();
    // O_NONBLOCK keeps the open from waiting on a FIFO, which fstat then refuses.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    int code = 0;
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        code = errno;
    else if (!S_ISREG(info.st_mode))
        code = EINVAL; // a folder or a pipe in the file's place
    char buffer[8192];
    while (code == 0) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // EINTR retries the read; any other error stops the loop with its code.
        if (got < 0 && errno != EINTR)
            code = errno;
        else if (got == 0)
            break;
        else if (got > 0)
            data.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    // Set after close, so a close that changes errno cannot replace the read's result.
    errno = code;
    return code == 0;
}

} // namespace

CSettingsStore::CSettingsStore(std::string programKey) : m_strProgramKey(std::move(programKey)) {}

std::string CSettingsStore::FilePath() const
{
    const std::string config = ConfigFolder();
    // An empty path makes both Load and Save fail.
    if (config.empty() || !IsValidProgramKey(m_strProgramKey))
        return std::string();
    return config + "/Quillon/" + m_strProgramKey + ".ini";
}

// Example: the value a\b followed by a line break is stored as a\\b\n, which UnescapeValue turns
// back into the same value.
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
        // A backslash at the very end has nothing to escape and is kept.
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
    // The first match wins; the empty name finds the root section.
    for (Section& section : sections)
        if (EqualsNoCaseAscii(section.name, name))
            return &section;
    return nullptr;
}

CSettingsStore::Sections CSettingsStore::Parse(const std::string& text)
{
    Sections sections;
    // The root section holds the lines that come before any header.
    sections.push_back(Section{});
    Section* current = &sections.front();
    for (const std::string_view view : SplitLines(text)) {
        const std::string line(view);
        size_t first = 0;
        while (first < line.size() && IsSpaceAscii(line[first]))
            ++first;
        // Blank lines and lines starting with ";" or "#" are comments.
        if (first == line.size() || line[first] == ';' || line[first] == '#')
            continue;
        if (line[first] == '[') {
            const size_t close = line.find(']', first + 1);
            // A header without "]" is ignored, and the values after it still go to the previous
            // section.
            if (close == std::string::npos)
                continue;
            const std::string name = TrimAscii(line.substr(first + 1, close - first - 1));
            // A header repeated in any letter case continues the first section of that name, so
            // duplicate sections merge.
            current = FindSection(sections, name);
            if (!current) {
                sections.push_back(Section{name, {}});
                // current is taken again after every push_back, because growing the vector can
                // move the sections it points into.
                current = &sections.back();
            }
            continue;
        }
        const size_t equals = line.find('=', first);
        if (equals == std::string::npos)
            continue;
        // Only the name is trimmed; the value keeps the spaces after "=", so "a = b" stores " b".
        const std::string name = TrimAscii(line.substr(first, equals - first));
        if (name.empty())
            continue;
        std::string value = UnescapeValue(line.substr(equals + 1));
        bool replaced = false;
        // A repeated name keeps its first position and takes the last value.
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

std::string CSettingsStore::Format(const Sections& sections)
{
    std::string text;
    for (const Section& section : sections) {
        if (!section.name.empty()) {
            // Named sections without values are not written, so removing a section's last value
            // also drops its header.
            if (section.values.empty())
                continue;
            // A blank line separates a section from the text before it.
            if (!text.empty())
                text += "\n";
            text += "[" + section.name + "]\n";
        }
        for (const auto& [name, value] : section.values)
            text += name + "=" + EscapeValue(value) + "\n";
    }
    return text;
}

bool CSettingsStore::Load(Sections& sections, std::string* error) const
{
    const std::string path = FilePath();
    if (path.empty()) {
        if (error)
            *error = "The settings file is not known (HOME is not set or the key is not valid)";
        return false;
    }
    std::string text;
    if (!ReadWholeFile(path, text)) {
        // A missing file reads as empty, so a first Write starts from the root section alone.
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
    const std::string path = FilePath();
    const size_t slash = path.rfind('/');
    // An empty path has no "/" and gives an empty folder, which MakeFolderChain rejects with its
    // HOME message.
    if (!MakeFolderChain(path.substr(0, slash), error))
        return false;
    return WriteFileAtomically(path, Format(sections), 0600, error);
}

std::optional<std::string> CSettingsStore::Read(
    const std::string& section, const std::string& name) const
{
    Sections sections;
    // Any load failure reads as a missing value.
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
        // The section name is reported only when the value name is valid, so the name shown is
        // always one that failed.
        if (error)
            *error = InvalidName(IsValidName(name) ? section : name);
        return false;
    }
    Sections sections;
    if (!Load(sections, error))
        return false;
    Section* target = FindSection(sections, section);
    if (!target) {
        // A new section goes at the end of the file.
        sections.push_back(Section{section, {}});
        target = &sections.back();
    }
    // A registry text ends at its first zero byte; keep the same meaning.
    const std::string stored = value.substr(0, value.find('\0'));
    bool replaced = false;
    for (auto& entry : target->values) {
        if (EqualsNoCaseAscii(entry.first, name)) {
            entry.second = stored;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        target->values.emplace_back(name, stored);
    return Save(sections, error);
}

bool CSettingsStore::DeleteValue(
    const std::string& section, const std::string& name, std::string* error)
{
    Sections sections;
    if (!Load(sections, error))
        return false;
    Section* target = FindSection(sections, section);
    // Nothing to delete counts as success and writes nothing.
    if (!target)
        return true;
    const size_t before = target->values.size();
    std::erase_if(target->values,
        [&name](const auto& entry) { return EqualsNoCaseAscii(entry.first, name); });
    // The file is rewritten only when a value was removed.
    if (target->values.size() == before)
        return true;
    return Save(sections, error);
}

bool CSettingsStore::DeleteSection(const std::string& section, std::string* error)
{
    Sections sections;
    if (!Load(sections, error))
        return false;
    Section* target = FindSection(sections, section);
    if (!target)
        return true;
    // The root section cannot be removed, only emptied.
    if (section.empty())
        target->values.clear();
    else
        std::erase_if(sections,
            [&section](const Section& entry) { return EqualsNoCaseAscii(entry.name, section); });
    return Save(sections, error);
}

} // namespace quillon
