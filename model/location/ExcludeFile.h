#pragma once
// Exclude.txt: named lists of excluded file extensions ("templates"), shared by every solution.
// The file is plain bytes without a header or separators: each record is "<" + name + "=" +
// extension list + ">". Whatever another program or an old version left there is read without
// complaint; a record that makes no sense gives an entry with an empty name or list.

#include <map>
#include <string>
#include <utility>
#include <vector>

class CExcludeFile {
public:
    // One record as read: its name and extension list.
    using Template = std::pair<std::string, std::string>;

    // The file's text up to its first zero byte. An absent file reads as an empty text; FALSE,
    // with the reason in error, when the file is there but cannot be read.
    static bool Read(const std::string& path, std::string& text, std::string* error);
    // The records of a text in their order (a repeated name appears again; the last one counts).
    static std::vector<Template> Parse(const std::string& text);
    // The text of the templates: every record, in the map's order.
    static std::string Format(const std::map<std::string, std::string>& templates);
    // Replaces the file by the text of the templates. A failed write keeps the old file; FALSE
    // with the reason in error.
    static bool Write(const std::string& path, const std::map<std::string, std::string>& templates,
        std::string* error);
    // TRUE when a template of this name (trimmed, not empty) and list reads back under the same
    // name: neither holds the ">" that ends a record, and the name no "=".
    static bool CanStore(const std::string& name, const std::string& list);
};
