#pragma once
// "Exclude": which file extensions and folders a transfer leaves out. It edits the filter of its
// own copy of the item; after OK the caller takes that filter. Named extension lists (templates)
// can be kept and recalled; they live in Exclude.txt in the Projects folder, shared by every
// solution, as records "<" + name + "=" + extension list + ">" with nothing between them.
//
// Exclude.txt (read and written by CExcludeFile) stays readable: a template is added only when it
// reads back under its name. It is written at OK, only when a template changed; a failed write
// keeps the old file (the error is shown in the program's own box, as every file error, and OK
// still ends the dialog).

#include "engine/job/ZemItem.h"

#include <QDialog>

#include <map>
#include <string>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class CExcludeDlg : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDC_TEMPLATE_NAME = 1001,
        IDC_ADD_FOLDER = 1004,
        IDC_DELETE_TEMPLATE = 1015,
        IDC_CLEAR = 1023,
        IDC_REMOVE = 1025,
        IDC_REMOVE_ALL = 1026,
        IDC_EXTENSIONS = 1042,
        IDC_TEMPLATES = 1052,
        IDC_ADD_TEMPLATE = 1054,
        IDC_FOLDERS = 1087,
    };

    // Works on a copy of the item.
    CExcludeDlg(const CZemItem& item, QWidget* parent);
    ~CExcludeDlg() override;

    // Runs the dialog modally: IDOK or IDCANCEL.
    int DoModal();
    // The item copy; after IDOK its filter holds the folders and the extension text.
    const CZemItem& GetItem() const { return m_item; }
    const std::map<std::string, std::string>& GetTemplates() const { return m_templates; }

    void accept() override;

private:
    void CreateControls();
    void LoadTemplates();
    void WriteTemplates();
    void UpdateData(bool saveAndValidate);
    void InsertTemplateName(const QString& name);
    void AddFolder(const std::string& folder);
    // Puts the folder in the list at the row, with its whole path as the row's tip.
    void InsertFolderRow(int row, const QString& folder);
    void OnNameChanged();
    void OnTemplateChosen(int index);
    void OnAddTemplate();
    void OnDeleteTemplate();
    void OnClear();
    void OnAddFolder();
    void OnRemove();
    void OnRemoveAll();
    void OnFolderDoubleClicked();
    void OnExtensionsTyped(int position, int removed, int added);
    bool CanAddTemplate() const;

    CZemItem m_item;
    std::string m_strExtensions;
    std::string m_strName;
    std::map<std::string, std::string> m_templates;
    std::string m_strTemplatesText;
    bool m_bChanged = false;
    bool m_bLoading = false;

    QPlainTextEdit* m_pExtensions = nullptr;
    QLineEdit* m_pName = nullptr;
    QComboBox* m_pTemplates = nullptr;
    QListWidget* m_pFolders = nullptr;
    QPushButton* m_pAddTemplate = nullptr;
    QPushButton* m_pDeleteTemplate = nullptr;
    QPushButton* m_pRemove = nullptr;
    QPushButton* m_pRemoveAll = nullptr;
};
