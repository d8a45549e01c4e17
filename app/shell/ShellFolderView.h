#pragma once
// The folder beside the tree: its entries over the file system model, in one of four modes
// (small icons, icons at thumbnail size, list, details). A double click hands the entry to the
// desktop's viewer for its type.

#include <QStackedWidget>
#include <QFileIconProvider>
#include <QString>

class QAbstractItemView;
class QFileSystemModel;
class QListView;
class QModelIndex;
class QTreeView;

class CShellFolderView : public QStackedWidget {
    Q_OBJECT
public:
    explicit CShellFolderView(QWidget* parent = nullptr);
    // The model goes before the icon provider it asks (its lister runs on a thread of its own).
    ~CShellFolderView() override;

    void SetFolder(const QString& folder);
    const QString& GetFolder() const { return m_strFolder; }
    // A mode of CShellTreeCtrl::ViewMode.
    void SetViewMode(int mode);
    int GetViewMode() const { return m_nViewMode; }

    QFileSystemModel* GetModel() const { return m_pModel; }
    QListView* GetListView() const { return m_pList; }
    QTreeView* GetDetailsView() const { return m_pDetails; }
    // The view of the current mode.
    QAbstractItemView* GetCurrentView() const;
    // Opens the entry as a double click does.
    void OpenEntry(const QModelIndex& index);

private:
    // Icons from the desktop's theme, the style's own where the theme has none.
    QFileIconProvider m_icons;
    QFileSystemModel* m_pModel;
    QListView* m_pList;
    QTreeView* m_pDetails;
    QString m_strFolder;
    int m_nViewMode = 3;
};
