#pragma once
// The per-user settings of one program, kept where a Windows program keeps its registry key:
// one UTF-8 file per program key, $XDG_CONFIG_HOME/Quillon/<key>.ini, whose sections are the
// key's sub-keys. Section and value names compare case-insensitively (ASCII), as registry names
// do. Every change rewrites the whole file through a temporary file and a rename, mode 0600 in a
// folder of mode 0700, so a crash never leaves a half-written file. A change holds a lock from
// reading the file to renaming the new one (threads and processes alike), so concurrent changes
// are all kept; a settings file that is a symbolic link stays one and its target is rewritten.
//
// File form: "[Section]" lines, then "name=value" lines; values before the first section belong
// to the key itself (section ""). A value may hold any byte but NUL: a backslash is written "\\",
// a line feed "\n" and a carriage return "\r", so no value can start a line of its own.
// Blank lines and lines starting with ";" or "#" are ignored when reading.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillon {

class CSettingsStore {
public:
    // programKey names the file: "Parvelle", "Korvath", ...
    explicit CSettingsStore(std::string programKey);

    // The file of this key (it need not exist).
    std::string FilePath() const;

    // The value, or nothing when the file, the section or the value is missing or unreadable.
    std::optional<std::string> Read(const std::string& section, const std::string& name) const;
    // Every value of a section in file order.
    std::vector<std::pair<std::string, std::string>> ReadSection(const std::string& section) const;

    // Sets a value, creating the section and the file as needed. A value is kept up to its first
    // NUL byte, as a registry text is. FALSE (with the cause in error) when the name is empty or
    // holds a character a name cannot carry ("=", "[", "]", CR, LF, NUL), or the file cannot be
    // read or written; the file is then unchanged.
    bool Write(const std::string& section, const std::string& name, const std::string& value,
        std::string* error = nullptr);
    // Removes a value; TRUE also when there was none.
    bool DeleteValue(const std::string& section, const std::string& name,
        std::string* error = nullptr);
    // Removes a section with all its values; TRUE also when there was none.
    bool DeleteSection(const std::string& section, std::string* error = nullptr);

    // The value escape of the file form, exposed for tests.
    static std::string EscapeValue(const std::string& value);
    static std::string UnescapeValue(const std::string& text);

private:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> values;
    };
    using Sections = std::vector<Section>;

    // FALSE when the file exists but cannot be read: writing then would lose its other values.
    bool Load(Sections& sections, std::string* error) const;
    bool Save(const Sections& sections, std::string* error) const;
    // Loads, changes and saves under the write lock; change answers whether anything changed
    // (nothing is saved otherwise).
    bool Change(const std::function<bool(Sections& sections)>& change, std::string* error);
    static Sections Parse(const std::string& text);
    static std::string Format(const Sections& sections);
    static Section* FindSection(Sections& sections, const std::string& name);

    std::string m_strProgramKey;
};

} // namespace quillon
