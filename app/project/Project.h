#pragma once
// One solution file in the Projects folder: its name (the file title, shown in lists and compared
// for uniqueness), its file name and its full path.

#include "model/core/Obj.h"

#include <string>

class CProject : public CObj {
public:
    CProject() = default;
    explicit CProject(const std::string& path);
    CProject(const CProject& other) = default;
    CProject& operator=(const CProject& other) = default;
    ~CProject() override = default;

    CObj* CreateNew() const override;
    // The object fields zero and empty, the three texts empty.
    void Reset() override;
    // The object fields and the three texts.
    void CopyFrom(const CObj& other) override;

    // Reset, then the name and file name taken from the path. The title is the file name up to its
    // last dot, so "Home.dat" gives "Home" and ".dat" gives an empty name.
    void SetPath(const std::string& path);
    // Moves the file to the same folder and extension under the new title and takes the new path.
    // The move never replaces a file already there (Linux would replace it silently). A failure
    // shows the error box with the system's reason and the path; the project stays as it was and
    // FALSE is returned. The own name given back is no move and succeeds.
    bool Rename(const std::string& newName);

    const std::string& GetName() const { return m_strName; }
    const std::string& GetFileName() const { return m_strFileName; }
    const std::string& GetPath() const { return m_strPath; }
    // The folder of the path with its final "/"; empty for a bare file name.
    std::string GetFolder() const;
    // The extension of the path with its dot (".dat"), empty when it has none.
    std::string GetExtension() const;
    // The path the file would have under another title.
    std::string GetPathWithTitle(const std::string& title) const;

    // TRUE for a text that can name a solution: not blank, and a single file name (a "/" would
    // move the file into another folder and out of the list for good).
    static bool IsValidName(const std::string& name);

private:
    std::string m_strName;
    std::string m_strFileName;
    std::string m_strPath;
};
