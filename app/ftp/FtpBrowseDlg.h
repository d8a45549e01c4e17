#pragma once
// The "Browse for Ftp folder" panel beside the connection dialog: the folder tree of the form's
// site, with the remote path of the chosen folder shown above it. OK, Cancel and closing only hide
// it; the tree and its connection stay for the next time.

#include "model/bus/LockDialog.h"
#include "ui/bus/GuiListener.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <string>

class CFtpTreeDlg;

class CFtpBrowseDlg : public QDialog, public CLockDialog, public quillon::CGuiListener {
    Q_OBJECT
public:
    enum : int { kFolderLabelId = 1067, kAnimationId = 1080 };

    explicit CFtpBrowseDlg(QWidget* owner = nullptr);
    ~CFtpBrowseDlg() override;

    CFtpTreeDlg* GetTreeDlg() const { return m_pTreeDlg; }
    const std::string& GetFolderText() const { return m_strFolder; }
    void UpdateData(bool save);

protected:
    void OnGuiMsg(CMsg* msg) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Layout();

    QLabel* m_pAnimation;
    QLabel* m_pFolderLabel;
    QPushButton* m_pOk;
    QPushButton* m_pCancel;
    CFtpTreeDlg* m_pTreeDlg;
    std::string m_strFolder;
};
