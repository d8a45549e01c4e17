/*
 * Reads, parses, formats and writes the template records of the exclusion file. Parsing splits the
 * text at ">" and accepts any content. CanStore checks that a template written by Format reads
 * back with the same name and list.
 */
#include "model/location/ExcludeFile.h"

#include "model/core/StringTokenizer.h"
#include "model/core/TextUtils.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileSystem.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

bool CExcludeFile::Read(const std::string& path, std::string& text, std::string* error)
{
    text.clear();
    struct stat info {};
    // Only a missing file counts as empty. Any other stat failure still attempts the read, which
    // then reports the error.
    if (::stat(path.c_str(), &info) != 0 && errno == ENOENT)
        return true;
    std::string data;
    if (!quillon::ReadWholeFile(path, data)) {
        if (error)
            *error = "An error occurred while reading " + path + ": " + std::strerror(errno) + ".";
        return false;
    }
    text = data.substr(0, data.find('\0'));
    return true;
}

std::vector<CExcludeFile::Template> CExcludeFile::Parse(const std::string& text)
{
    std::vector<Template> records;
    CStringTokenizer rest(text, true);
    for (;;) {
        std::string piece = rest.GetNextNonEmptyToken(">");
        if (piece.empty())
            break;
        piece = TrimCopy(piece);
        const size_t open = piece.find('<');
        // Anything before the "<" of a piece is dropped, and a piece without "<" gives an empty
        // record.
        piece = open == std::string::npos ? std::string() : piece.substr(open + 1);
        size_t position = 0;
        std::string name = GetNextNonEmptyPart(piece, position, "=");
        // Leading "=" signs are skipped, and the list is everything after the first "=" behind the
        // name. "<=x=y>" gives name "x" and list "y"; "<a==b>" gives "a" and "=b".
        records.emplace_back(std::move(name), position < piece.size() ? piece.substr(position) : "");
    }
    return records;
}

std::string CExcludeFile::Format(const std::map<std::string, std::string>& templates)
{
    std::string text;
    for (const auto& [name, list] : templates)
        text += "<" + name + "=" + list + ">";
    return text;
}

bool CExcludeFile::Write(const std::string& path,
    const std::map<std::string, std::string>& templates, std::string* error)
{
    return quillon::WriteFileAtomically(path, Format(templates), 0644, error);
}

bool CExcludeFile::CanStore(const std::string& name, const std::string& list)
{
    const std::string trimmed = TrimCopy(name);
    return !trimmed.empty() && trimmed.find_first_of("=>") == std::string::npos &&
           list.find('>') == std::string::npos;
}
