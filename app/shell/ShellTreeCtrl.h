#pragma once
// The folder tree of the browse page: the folders below a root, listed from the file system only
// when an item is opened (a whole disk is never walked), hidden ones included. Each item carries its
// folder's path. A folder link is shown as an item and listed only when the user opens it, so the
// tree never follows a link on its own (a link back up would make it endless).

#include <QString>
#include <QTreeWidget>

class QMenu;

class CShellTreeCtrl : public QTreeWidget {
    Q_OBJECT
public:
    // The role of an item's folder path.
    static constexpr int kPathRole = Qt::UserRole;
    // View modes of the folder beside the tree.
    enum ViewMode : int { kModeSmallIcons = 2, kModeList = 3, kModeDetails = 4, kModeThumbnails = 5 };

    explicit CShellTreeCtrl(QWidget* parent = nullptr);

    // Replaces the tree by one root item for the folder. The text is taken as a Linux path:
    // trailing blanks and one trailing "/" are dropped ("/" stays "/"); empty means the desktop
    // folder; a share path goes through the share resolver to its mounted folder. A path that
    // names no folder gives the single item "Wrong folder: <path>" and FALSE.
    bool SetRootFolder(const QString& path);
    // Lists the item's sub-folders as its children; FALSE when it has no folder or it cannot be
    // read.
    bool ExpandItem(QTreeWidgetItem* item);

    bool HasNoRoot() const { return m_bNoRoot; }
    const QString& GetRootPath() const { return m_strRootPath; }
    int GetViewMode() const { return m_nViewMode; }
    void SetViewMode(int mode) { m_nViewMode = mode; }
    static QString PathOf(const QTreeWidgetItem* item);

    // The item's menu: "Open" hands its folder to the desktop's file manager.
    void ShowContextMenu(QTreeWidgetItem* item, const QPoint& globalPos);
    QMenu* GetContextMenu() const { return m_pMenu; }

    // The desktop folder: XDG_DESKTOP_DIR when it names a folder, else the home folder.
    static QString DesktopFolder();
    // The root text as the tree keeps it (blanks and one final "/" dropped, "/" kept).
    static QString CleanRootPath(const QString& path);

private:
    QTreeWidgetItem* MakeItem(const QString& path, const QString& text, bool isLink) const;
    void OnCollapsed(QTreeWidgetItem* item);

    int m_nViewMode = kModeList;
    QString m_strRootPath;
    bool m_bNoRoot = true;
    QMenu* m_pMenu;
    // The folder the open menu was asked for (the tree may be refilled while it shows).
    QString m_strMenuPath;
};
