/*
 * Shows the folders below one root as a tree. A folder is listed with POSIX directory calls only
 * when its item is opened, and that listing is thrown away when the item is closed. SetRootFolder
 * clears the tree and adds one root item. Opening an item with no children calls ExpandItem, which
 * builds each child with MakeItem. MakeItem looks inside each real folder with HasSubFolder to
 * decide whether the item shows an expand mark. Each item keeps its path under kPathRole, which
 * PathOf reads for listing and for the menu; an item without it does nothing.
 */
#include "app/shell/ShellTreeCtrl.h"

#include "model/location/FilePath.h"
#include "platform/desktop/KnownFolders.h"
#include "platform/desktop/TextViewer.h"
#include "platform/desktop/UiService.h"
#include "ui/controls/ControlIds.h"
#include "ui/controls/ShownNames.h"

#include <QCollator>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMenu>
#include <QStandardPaths>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace {

using DirHandle = std::unique_ptr<DIR, int (*)(DIR*)>;

// The handle closes the folder when it goes out of scope; a failed opendir gives a null handle,
// which every caller tests first.
DirHandle OpenFolder(const std::string& path)
{
    return DirHandle(::opendir(path.c_str()), ::closedir);
}

// stat follows links, so a link to a folder counts as a folder here; a path that cannot be stat'ed
// counts as none.
bool IsFolder(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A slash is added only when missing: "/" and "x" give "/x", "/a" and "x" give "/a/x".
std::string Join(const std::string& folder, const std::string& name)
{
    return folder.empty() || folder.back() != '/' ? folder + "/" + name : folder + name;
}

// Whether a folder holds a folder, stopping at the first; a link inside counts by what it leads
// to, but is not entered.
bool HasSubFolder(const std::string& path)
{
    DirHandle dir = OpenFolder(path);
    if (!dir)
        return false;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // d_type saves a stat per entry; links and entries a file system reports as DT_UNKNOWN
        // fall back to stat on the full path.
        if (entry->d_type == DT_DIR)
            return true;
        if ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) && IsFolder(Join(path, name)))
            return true;
    }
    return false;
}

} // namespace

CShellTreeCtrl::CShellTreeCtrl(QWidget* parent) : QTreeWidget(parent)
{
    quillon::SetControlId(this, 1000);
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setContextMenuPolicy(Qt::CustomContextMenu);
    quillon::ShowNamesEscaped(this);
    // Only a childless item is listed; since collapsing deletes the children, each opening reads
    // the folder again.
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (item->childCount() == 0)
            ExpandItem(item);
    });
    connect(this, &QTreeWidget::itemCollapsed, this, &CShellTreeCtrl::OnCollapsed);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (QTreeWidgetItem* item = itemAt(pos))
            ShowContextMenu(item, viewport()->mapToGlobal(pos));
    });
    // The action reads m_strMenuPath, saved when the menu was shown, not the item, which may be
    // gone by then.
    m_pMenu = new QMenu(this);
    QAction* open = m_pMenu->addAction(tr("Open"));
    connect(open, &QAction::triggered, this, [this] {
        if (!m_strMenuPath.isEmpty())
            quillon::OpenInViewer(m_strMenuPath.toStdString());
    });
}

QString CShellTreeCtrl::PathOf(const QTreeWidgetItem* item)
{
    return item ? item->data(0, kPathRole).toString() : QString();
}

QString CShellTreeCtrl::CleanRootPath(const QString& path)
{
    QString text = path;
    // Blanks go first, then at most one slash: "/home/me/ " gives "/home/me", "/" stays "/",
    // "/a//" gives "/a/".
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    if (text.size() > 1 && text.endsWith('/'))
        text.chop(1);
    return text;
}

QString CShellTreeCtrl::DesktopFolder()
{
    // The variable counts only when absolute and naming an existing folder; then Qt's desktop
    // location is tried, then home.
    const char* desktop = std::getenv("XDG_DESKTOP_DIR");
    if (desktop && desktop[0] == '/' && IsFolder(desktop))
        return QString::fromLocal8Bit(desktop);
    const QString listed = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QString home = QString::fromStdString(quillon::HomeFolder());
    // Qt names $HOME/Desktop whether or not the folder exists.
    if (!listed.isEmpty() && listed != home && IsFolder(listed.toStdString()))
        return listed;
    return home;
}

QTreeWidgetItem* CShellTreeCtrl::MakeItem(const QString& path, const QString& text, bool isLink) const
{
    static const QFileIconProvider icons;
    auto* item = new QTreeWidgetItem(QStringList{text});
    item->setData(0, kPathRole, path);
    item->setIcon(0, icons.icon(QFileInfo(path)));
    // A link is looked into only when it is opened.
    const bool mark = isLink || HasSubFolder(path.toStdString());
    item->setChildIndicatorPolicy(mark ? QTreeWidgetItem::ShowIndicator
                                       : QTreeWidgetItem::DontShowIndicator);
    return item;
}

bool CShellTreeCtrl::SetRootFolder(const QString& path)
{
    // HasNoRoot reads true while clear() drops the old items, and is set true again below when no
    // folder is found.
    m_bNoRoot = true;
    m_strRootPath = CleanRootPath(path);
    clear();
    m_bNoRoot = false;
    QString folder;
    // Blank text means the desktop; other text must pass ToSystemPath and name an existing folder,
    // or folder stays empty.
    if (m_strRootPath.trimmed().isEmpty()) {
        folder = DesktopFolder();
    } else {
        std::string systemPath;
        if (ToSystemPath(m_strRootPath.toStdString(), systemPath) && IsFolder(systemPath))
            folder = QString::fromStdString(systemPath);
    }
    if (folder.isEmpty()) {
        m_bNoRoot = true;
        addTopLevelItem(new QTreeWidgetItem(QStringList{"Wrong folder: <" + m_strRootPath + ">"}));
        return false;
    }
    // The last path part is shown; for "/" it is empty, so the whole path is used.
    QString text = QFileInfo(QDir::cleanPath(folder)).fileName();
    if (text.isEmpty())
        text = folder;
    QTreeWidgetItem* root = MakeItem(folder, text, false);
    // The root is always offered for opening.
    root->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    addTopLevelItem(root);
    return true;
}

bool CShellTreeCtrl::ExpandItem(QTreeWidgetItem* item)
{
    const QString path = PathOf(item);
    if (path.isEmpty())
        return false;
    // The wait cursor lasts until return; updates stay off while children are added, so the tree
    // repaints once.
    const quillon::CWaitCursor wait;
    setUpdatesEnabled(false);
    const std::string folder = path.toStdString();
    DirHandle dir = OpenFolder(folder);
    struct Child {
        QString name;
        bool isLink;
    };
    std::vector<Child> children;
    if (dir) {
        while (const dirent* entry = ::readdir(dir.get())) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            const std::string full = Join(folder, name);
            struct stat info {};
            // lstat reports the link itself, so isLink is known; unreadable or vanished entries
            // are skipped.
            if (::lstat(full.c_str(), &info) != 0)
                continue;
            const bool isLink = S_ISLNK(info.st_mode);
            if (S_ISDIR(info.st_mode) || (isLink && IsFolder(full)))
                children.push_back({QString::fromStdString(name), isLink});
        }
    }
    // Numeric, case-blind order: "dir2" before "dir10". Names the collator finds equal fall back
    // to plain comparison, so the order is total.
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(children.begin(), children.end(), [&](const Child& a, const Child& b) {
        const int order = collator.compare(a.name, b.name);
        return order != 0 ? order < 0 : a.name < b.name;
    });
    for (const Child& child : children)
        item->addChild(MakeItem(QString::fromStdString(Join(folder, child.name.toStdString())),
            child.name, child.isLink));
    // Opened and found empty: the mark goes.
    if (children.empty())
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    setUpdatesEnabled(true);
    // An unreadable folder gives false, yet its item still lost its mark above, as nothing was
    // found.
    return dir != nullptr;
}

void CShellTreeCtrl::OnCollapsed(QTreeWidgetItem* item)
{
    // The next opening lists the folder afresh, so folders made meanwhile show.
    const QList<QTreeWidgetItem*> children = item->takeChildren();
    qDeleteAll(children);
    // A folder found empty gets its mark back, so it can be opened and listed again.
    if (item->childIndicatorPolicy() == QTreeWidgetItem::DontShowIndicatorWhenChildless)
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
}

void CShellTreeCtrl::ShowContextMenu(QTreeWidgetItem* item, const QPoint& globalPos)
{
    // The error item has no path and gets no menu; popup returns at once.
    m_strMenuPath = PathOf(item);
    if (!m_strMenuPath.isEmpty())
        m_pMenu->popup(globalPos);
}
