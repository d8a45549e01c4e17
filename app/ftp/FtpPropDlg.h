#pragma once
// The form of an FTP site's connection fields, a child of the connection dialog. Every edit the
// user makes is taken into the login record at once and told to the bus (message 22: the field's
// property number and its new text), so an open template panel follows it. The form fills itself
// from a template site (messages 18, 20), from a chosen remote folder (19), and fills a new
// template site from its record (21).

#include "model/app/FtpLoginInfo.h"
#include "ui/bus/GuiListener.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QWidget>

class CFtpPropDlg : public QWidget, public quillon::CGuiListener {
    Q_OBJECT
public:
    enum : int {
        kHostNameId = 1001, kHostAddressId = 1003, kPortId = 1034, kPassiveId = 1059,
        kLoginId = 1004, kPasswordId = 1005, kRemotePathId = 108, kRetriesId = 1033
    };

    explicit CFtpPropDlg(QWidget* parent = nullptr);
    ~CFtpPropDlg() override;

    CFtpLoginInfo& GetLoginInfo() { return m_loginInfo; }
    // TRUE: the controls take the record; FALSE: the record takes the controls.
    void UpdateData(bool save);

protected:
    void OnGuiMsg(CMsg* msg) override;

private:
    // The user changed the field of that property: the record takes the form, the bus is told.
    void OnFieldEdited(int property);
    void FillFromTemplate(CObj* object);

    CFtpLoginInfo m_loginInfo;
    QLineEdit* m_pHostName;
    QLineEdit* m_pHostAddress;
    QLineEdit* m_pPort;
    QCheckBox* m_pPassive;
    QLineEdit* m_pLogin;
    QLineEdit* m_pPassword;
    QLineEdit* m_pRemotePath;
    QLineEdit* m_pRetries;
};
