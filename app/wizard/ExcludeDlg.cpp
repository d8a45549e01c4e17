/*
 * Builds and runs the Exclude dialog over its own copy of the item. The constructor lays out the
 * controls, connects their signals, loads the templates from the exclude file and fills the folder
 * list and extension text from the item's filter. UpdateData(true) copies the extension and name
 * controls into m_strExtensions and m_strName. UpdateData(false) writes those values back and
 * re-enables the buttons, with m_bLoading set so the change handlers ignore its own writes.
 * Templates live in m_templates and in the sorted combo; adding or deleting one sets m_bChanged.
 * accept writes the filter into the item and, only after a change, the template file.
 */
#include "app/wizard/ExcludeDlg.h"

#include "app/wizard/DirDialog.h"
#include "model/app/AppSettings.h"
#include "model/core/TextUtils.h"
#include "model/location/ExcludeFile.h"
#include "model/location/FilePath.h"
#include "platform/desktop/UiService.h"
#include "platform/text/StrUtil.h"
#include "ui/app/GuiStartup.h"
#include "ui/controls/ControlIds.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/Fonts.h"
#include "ui/controls/ListHelpers.h"
#include "ui/controls/ShownNames.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>

namespace {

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

// Where a text goes in a list kept in the order of a sorted Windows list: case aside, after its
// equals.
int SortedPosition(const QStringList& entries, const QString& text)
{
    // Example: entries [alpha, Beta, gamma] and text "beta" compare as <= 0, <= 0 and > 0, so the
    // result is 2, right after "Beta".
    int position = 0;
    while (position < entries.size() &&
           QString::compare(entries[position], text, Qt::CaseInsensitive) <= 0)
        ++position;
    return position;
}

QStringList ComboEntries(const QComboBox* combo)
{
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i)
        entries << combo->itemText(i);
    return entries;
}

QStringList ListEntries(const QListWidget* list)
{
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries << list->item(i)->text();
    return entries;
}

} // namespace

CExcludeDlg::CExcludeDlg(const CZemItem& item, QWidget* parent) : QDialog(parent), m_item(item)
{
    setObjectName("CExcludeDlg");
    setWindowTitle("Exclude");
    CreateControls();
}

CExcludeDlg::~CExcludeDlg() = default;

void CExcludeDlg::CreateControls()
{
    quillon::CDialogTemplate t(this, quillon::DialogTemplateFont());
    const int none = quillon::kNoControlId;
    setFixedSize(t.Size(288, 150));

    auto* hint = t.Place(new QLabel("Put here file extensions, you want to exclude,separated by "
                                    "whitespaces. Example: obj exe ilk.", this),
        none, 7, 4, 150, 26);
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pExtensions = t.Place(new QPlainTextEdit(this), IDC_EXTENSIONS, 7, 31, 150, 36);
    auto* clear = t.Place(new QPushButton("Clear", this), IDC_CLEAR, 107, 70, 50, 14);

    t.Place(new QGroupBox("Template", this), none, 7, 86, 150, 57);
    t.Place(new QLabel("List:", this), none, 13, 100, 24, 8);
    m_pTemplates = t.Place(new QComboBox(this), IDC_TEMPLATES, 38, 98, 76, 12);
    m_pDeleteTemplate = t.Place(new QPushButton("Delete", this), IDC_DELETE_TEMPLATE, 118, 97,
        34, 14);
    t.Place(new QLabel("Name:", this), none, 13, 121, 24, 8);
    m_pName = t.Place(new QLineEdit(this), IDC_TEMPLATE_NAME, 38, 119, 76, 12);
    m_pAddTemplate = t.Place(new QPushButton("Add", this), IDC_ADD_TEMPLATE, 118, 118, 34, 14);

    auto* folders = t.Place(new QLabel("Put here folders, you want to exclude:", this), none, 165,
        4, 116, 18);
    folders->setWordWrap(true);
    folders->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pFolders = t.Place(new QListWidget(this), IDC_FOLDERS, 165, 23, 116, 80);
    quillon::ShowNamesEscaped(m_pFolders);
    m_pFolders->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* addFolder = t.Place(new QPushButton("Add", this), IDC_ADD_FOLDER, 165, 107, 30, 14);
    m_pRemove = t.Place(new QPushButton("Remove", this), IDC_REMOVE, 199, 107, 38, 14);
    m_pRemoveAll = t.Place(new QPushButton("RemoveAll", this), IDC_REMOVE_ALL, 241, 107, 40, 14);

    auto* ok = t.Place(new QPushButton("OK", this), quillon::kIdOk, 177, 129, 50, 14);
    ok->setDefault(true);
    auto* cancel = t.Place(new QPushButton("Cancel", this), quillon::kIdCancel, 231, 129, 50, 14);

    connect(m_pName, &QLineEdit::textChanged, this, [this] { OnNameChanged(); });
    // contentsChange reports the changed range, which OnExtensionsTyped needs to lowercase just
    // the inserted characters.
    connect(m_pExtensions->document(), &QTextDocument::contentsChange, this,
        [this](int position, int removed, int added) { OnExtensionsTyped(position, removed, added); });
    connect(m_pTemplates, &QComboBox::activated, this, [this](int index) { OnTemplateChosen(index); });
    connect(m_pAddTemplate, &QPushButton::clicked, this, [this] { OnAddTemplate(); });
    connect(m_pDeleteTemplate, &QPushButton::clicked, this, [this] { OnDeleteTemplate(); });
    connect(clear, &QPushButton::clicked, this, [this] { OnClear(); });
    connect(addFolder, &QPushButton::clicked, this, [this] { OnAddFolder(); });
    connect(m_pRemove, &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(m_pRemoveAll, &QPushButton::clicked, this, [this] { OnRemoveAll(); });
    // A selection change only refreshes the enabling of Remove and the other buttons.
    connect(m_pFolders, &QListWidget::itemSelectionChanged, this, [this] { UpdateData(false); });
    connect(m_pFolders, &QListWidget::itemDoubleClicked, this, [this] { OnFolderDoubleClicked(); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // What OnInitDialog did: the templates, the folders and the extensions of the item.
    LoadTemplates();
    // Each stored folder goes through AddFolder, so the list comes out sorted whatever order the
    // filter kept.
    for (const std::string& folder : m_item.GetTransform().GetFilter().GetExcludedFolders())
        AddFolder(folder);
    m_strExtensions = m_item.GetTransform().GetFilter().GetExcludeText();
    UpdateData(false);
}

int CExcludeDlg::DoModal()
{
    return exec() == QDialog::Accepted ? quillon::kIdOk : quillon::kIdCancel;
}

void CExcludeDlg::LoadTemplates()
{
    m_templates.clear();
    m_pTemplates->clear();
    std::string error;
    // After a failed read the warning is shown and the combo and m_templates stay empty.
    if (!CExcludeFile::Read(CAppSettings::GetExcludeFile(), m_strTemplatesText, &error)) {
        quillon::ProgramMessageBox(this, quillon::EscapeControls(error), quillon::kBoxOk,
            quillon::kIconWarning);
        return;
    }
    // Each template name is placed at its sorted position rather than in the parsed order.
    for (const auto& [name, list] : CExcludeFile::Parse(m_strTemplatesText)) {
        m_templates[name] = list;
        InsertTemplateName(Text(name));
    }
    // A list without a choice, as the user first sees it.
    m_pTemplates->setCurrentIndex(-1);
}

void CExcludeDlg::WriteTemplates()
{
    // The text is refreshed from the map before the write, although the write itself is fed from
    // m_templates.
    m_strTemplatesText = CExcludeFile::Format(m_templates);
    std::string error;
    if (!CExcludeFile::Write(CAppSettings::GetExcludeFile(), m_templates, &error))
        quillon::ProgramMessageBox(this, quillon::EscapeControls(error), quillon::kBoxOk,
            quillon::kIconWarning);
}

void CExcludeDlg::InsertTemplateName(const QString& name)
{
    // The entries are collected afresh on every insert, so the position reflects the combo as it
    // is now.
    m_pTemplates->insertItem(SortedPosition(ComboEntries(m_pTemplates), name), name);
}

void CExcludeDlg::AddFolder(const std::string& folder)
{
    const QString text = Text(folder);
    InsertFolderRow(SortedPosition(ListEntries(m_pFolders), text), text);
}

void CExcludeDlg::InsertFolderRow(int row, const QString& folder)
{
    // A path wider than the list shows whole as the row's tip.
    auto* item = new QListWidgetItem(folder);
    item->setToolTip(quillon::ShownNameTip(folder));
    m_pFolders->insertItem(row, item);
    // The horizontal extent is recomputed after each row so long paths can be scrolled to.
    ListBoxUpdateHorizontalExtent(m_pFolders);
}

bool CExcludeDlg::CanAddTemplate() const
{
    // Uses the values last saved by UpdateData(true), so callers save before asking.
    return CExcludeFile::CanStore(m_strName, m_strExtensions);
}

void CExcludeDlg::UpdateData(bool saveAndValidate)
{
    if (saveAndValidate) {
        m_strExtensions = m_pExtensions->toPlainText().toStdString();
        m_strName = m_pName->text().toStdString();
        return;
    }
    // Writing the same text back would replace what the user is typing, cursor included, so only
    // differing text is set.
    m_bLoading = true;
    if (m_pExtensions->toPlainText() != Text(m_strExtensions))
        m_pExtensions->setPlainText(Text(m_strExtensions));
    if (m_pName->text() != Text(m_strName))
        m_pName->setText(Text(m_strName));
    m_bLoading = false;
    // Remove needs both a current row and a selected item.
    m_pRemove->setEnabled(m_pFolders->currentRow() >= 0 && !m_pFolders->selectedItems().isEmpty());
    m_pRemoveAll->setEnabled(m_pFolders->count() > 0);
    m_pDeleteTemplate->setEnabled(m_pTemplates->currentIndex() >= 0);
    m_pAddTemplate->setEnabled(CanAddTemplate());
    // The button reads Modify only when a template is chosen and its text equals the name field
    // exactly; otherwise it reads Add.
    const bool modify = m_pTemplates->currentIndex() >= 0 &&
                        m_pTemplates->currentText() == Text(m_strName);
    m_pAddTemplate->setText(modify ? "Modify" : "Add");
}

void CExcludeDlg::OnNameChanged()
{
    if (m_bLoading)
        return;
    // Saving then refreshing makes the Add button follow each keystroke in the name field.
    UpdateData(true);
    UpdateData(false);
}

void CExcludeDlg::OnExtensionsTyped(int position, int, int added)
{
    if (m_bLoading)
        return;
    if (added > 0) {
        // Typed (or pasted) capitals become small letters as they come in.
        QTextCursor cursor(m_pExtensions->document());
        cursor.setPosition(position);
        cursor.setPosition(position + added, QTextCursor::KeepAnchor);
        const QString typed = cursor.selectedText();
        const QString lower = typed.toLower();
        // Example: pasting "OBJ exe" rewrites the range as "obj exe". insertText fires
        // contentsChange again, which m_bLoading turns away.
        if (lower != typed) {
            m_bLoading = true;
            cursor.insertText(lower);
            m_bLoading = false;
        }
    }
    // The extension text takes part in the enabling of "Add".
    UpdateData(true);
    UpdateData(false);
}

void CExcludeDlg::OnTemplateChosen(int index)
{
    UpdateData(true);
    if (index < 0)
        return;
    // A combo name missing from the map leaves the fields as saved above.
    const auto found = m_templates.find(m_pTemplates->itemText(index).toStdString());
    if (found != m_templates.end()) {
        m_strExtensions = found->second;
        m_strName = found->first;
    }
    UpdateData(false);
}

void CExcludeDlg::OnAddTemplate()
{
    UpdateData(true);
    if (!CanAddTemplate())
        return;
    // The trimmed name is the key, e.g. "  web " is stored as "web". Its old combo entry is
    // removed and the name is re-inserted in sorted place, then selected, so the button turns to
    // Modify.
    const std::string name = TrimCopy(m_strName);
    m_templates[name] = m_strExtensions;
    const int existing = m_pTemplates->findText(Text(name), Qt::MatchFixedString);
    if (existing >= 0)
        m_pTemplates->removeItem(existing);
    InsertTemplateName(Text(name));
    m_pTemplates->setCurrentIndex(m_pTemplates->findText(Text(name), Qt::MatchFixedString));
    m_bChanged = true;
    UpdateData(false);
}

void CExcludeDlg::OnDeleteTemplate()
{
    UpdateData(true);
    // The typed name, not the combo's selection, decides which template goes.
    const std::string name = TrimCopy(m_strName);
    m_templates.erase(name);
    const int existing = m_pTemplates->findText(Text(name), Qt::MatchFixedString);
    if (existing >= 0)
        m_pTemplates->removeItem(existing);
    m_strName.clear();
    m_bChanged = true;
    UpdateData(false);
}

void CExcludeDlg::OnClear()
{
    // Only the stored text is cleared; UpdateData(false) empties the edit under m_bLoading.
    m_strExtensions.clear();
    UpdateData(false);
}

void CExcludeDlg::OnAddFolder()
{
    // The picker opens at the item's from point path.
    CDirDialog picker("Browse for the folder", m_item.GetFromPoint().GetPath(), this);
    std::string folder;
    if (!picker.Browse(folder))
        return;
    // The picked folder passes through AddTrailingSlash with '/' before its sorted insert.
    AddFolder(AddTrailingSlash(folder, '/'));
    UpdateData(false);
}

void CExcludeDlg::OnRemove()
{
    const int row = m_pFolders->currentRow();
    if (row >= 0 && !m_pFolders->selectedItems().isEmpty())
        delete m_pFolders->takeItem(row);
    UpdateData(false);
}

void CExcludeDlg::OnRemoveAll()
{
    m_pFolders->clear();
    UpdateData(false);
}

void CExcludeDlg::OnFolderDoubleClicked()
{
    const int row = m_pFolders->currentRow();
    if (row < 0)
        return;
    // The picker without New Folder opens at the entry's own path.
    CDirDialog picker(CDirDialog::NoNewFolder {}, "Show folder",
        m_pFolders->item(row)->text().toStdString(), this);
    std::string folder;
    if (!picker.Browse(folder))
        return;
    // The chosen folder takes the entry's place, wherever the sorting would put it.
    delete m_pFolders->takeItem(row);
    InsertFolderRow(row, Text(AddTrailingSlash(folder, '/')));
    UpdateData(false);
}

void CExcludeDlg::accept()
{
    UpdateData(true);
    std::vector<std::string> folders;
    // The list order, sorted except for rows replaced by a double click, becomes the filter's
    // folder order.
    for (const QString& folder : ListEntries(m_pFolders))
        folders.push_back(folder.toStdString());
    CTansFilter& filter = m_item.GetTransform().GetFilter();
    filter.SetExcludedFolders(folders);
    filter.SetExcludeText(m_strExtensions);
    if (m_bChanged)
        WriteTemplates();
    QDialog::accept();
}
