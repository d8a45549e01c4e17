#pragma once
// The solution files of one folder (the Projects folder unless another is given), as the Solution
// Manager and the document list them.

#include "app/project/Project.h"
#include "model/core/StdList.h"

#include <optional>
#include <string>
#include <vector>

class QIcon;
class QListWidget;

// The text a new solution file receives: the tree's empty root, no line break, no final zero.
extern const std::string kEmptySolutionText;

class CProjectDoc : public CStdList<CProject, CProject*> {
public:
    // The item data role of a list row that holds its project (a CProject* as quintptr), and the
    // role of its image index.
    static constexpr int kProjectRole = 0x0100;     // Qt::UserRole
    static constexpr int kImageIndexRole = 0x0101;
    // Names tried after the name itself: "Name(0)" to "Name(199)".
    static constexpr int kUniqueNameTries = 200;

    CProjectDoc() = default;
    ~CProjectDoc() override = default;

    // Keeps the folder text (empty: the Projects folder) and lists its "*.dat" files, the
    // extension in any case, in name order; folders are left out, hidden files are not. A folder
    // that cannot be read lists nothing.
    void Scan(const std::string& folder = std::string());
    // Replaces the list's rows by one row per entry in list order: the name, the image of the
    // position mod 10 (from images, when it has one) and the entry.
    void FillList(QListWidget& list, const std::vector<QIcon>& images) const;
    // The first entry whose name equals the text ignoring case (Unicode case folding); none for an
    // empty text.
    CProject* FindByName(const std::string& name) const;
    // The name itself when no entry has it, else the first free "name(N)", N from 0 to 199; none
    // when every one of them is taken.
    std::optional<std::string> MakeUniqueName(const std::string& name) const;
    // The folder text + name + ".dat"; an empty folder text becomes the Projects folder first.
    std::string GetFilePath(const std::string& name);
    const std::string& GetFolder() const { return m_strFolder; }

    // Makes a new solution file under the unique form of the name (name is changed to it), holding
    // the empty solution text, appends its entry and copies it into chosen. Never replaces or
    // truncates a file: a file in the way shows the file error box and nothing is made. None when
    // nothing was made.
    CProject* CreateProject(std::string& name, CProject& chosen);
    // Parks the file as its path + ".OFF" (an older parked file of that name is replaced), then
    // removes and deletes the entry. The file itself is never deleted. A failure shows the file
    // error box, keeps the entry and gives FALSE.
    bool RemoveProject(CProject* project);
    // Copies the source's file to the source's folder under the unique form of its name and
    // appends the copy's entry. A failed copy shows the file error box and leaves no file and no
    // entry. None when nothing was made.
    CProject* CloneProject(const CProject& source);

    // The entry at a position of the list, none past its end.
    CProject* GetAt(size_t index) const;

private:
    std::string m_strFolder;
};
