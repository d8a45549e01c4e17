// The connection form: the user's edits reach the bus as message 22, the form's own refills do
// not, and the form answers the template and folder messages.

#include "GuiTest.h"

#include "FtpDlgTestSupport.h"
#include "app/ftp/FtpPropDlg.h"
#include "app/ftp/TemplNode.h"
#include "engine/ftp/FtpNode.h"
#include "model/bus/MsgIds.h"
#include "model/bus/MsgSend.h"
#include "support/RecordingUi.h"
#include "ui/controls/ControlIds.h"

#include <QCheckBox>
#include <QLineEdit>

using namespace ftptest;
using quillon::FindControl;

// Drives the connection form by keystrokes, clicks and bus messages, then reads what it sent as
// MSG_FTP_FIELD_EDITED and what it holds in GetLoginInfo.
class FtpPropDlgTest : public QObject {
    Q_OBJECT
private slots:
    // Each keystroke in a field must send exactly one MSG_FTP_FIELD_EDITED. Its A is the field's
    // property number and its B is the field's whole text after the key, not the key alone.
    void EachTypedFieldSendsItsNumberAndText()
    {
        CFtpPropDlg form;
        form.show();
        // Each case gives the control to type in, the keys typed, the property number expected in
        // A and the full text expected in B.
        const struct {
            int control;
            const char* typed;
            int property;
            const char* sent;
        } cases[] = {
            {CFtpPropDlg::kHostNameId, "W", 0, "W"},
            {CFtpPropDlg::kHostAddressId, "h", 1, "h"},
            {CFtpPropDlg::kLoginId, "u", 2, "u"},
            {CFtpPropDlg::kPasswordId, "p", 3, "p"},
            {CFtpPropDlg::kPortId, "2", 4, "212"},
            {CFtpPropDlg::kRemotePathId, "/", 6, "/"},
            {CFtpPropDlg::kRetriesId, "4", 7, "34"},
        };
        for (const auto& c : cases) {
            // A new listener for each case, so Of sees only this keystroke's messages; it
            // unregisters at the end of each pass.
            CRecordingListener bus;
            auto* edit = FindControl<QLineEdit>(&form, c.control);
            QVERIFY(edit);
            edit->setFocus();
            // The cursor goes to the end without a selection, so the key is appended to the text
            // already there. For example, the port box holds "21", and typing "2" gives "212";
            // retries holds "3" and becomes "34".
            edit->end(false);
            QTest::keyClicks(edit, c.typed);
            const auto sent = bus.Of(MSG_FTP_FIELD_EDITED);
            // One key per case, so more than one message would mean the form also reported a
            // refill of its own.
            QVERIFY2(sent.size() == 1, c.typed);
            QCOMPARE(sent[0].a, c.property);
            QCOMPARE(sent[0].b, std::string(c.sent));
        }
        // The typed text reached the login info: the port text "212" is held as the number 212.
        QCOMPARE(form.GetLoginInfo().GetPort(), 212);
        QCOMPARE(form.GetLoginInfo().GetPassword(), std::string("p"));
        // Each click on the passive box sends property 5 with its new state. The first click sends
        // "0", so the box starts checked, and the second sends "1".
        for (const char* expected : {"0", "1"}) {
            CRecordingListener bus;
            FindControl<QCheckBox>(&form, CFtpPropDlg::kPassiveId)->click();
            const auto sent = bus.Of(MSG_FTP_FIELD_EDITED);
            QCOMPARE(sent.size(), size_t(1));
            QCOMPARE(sent[0].a, 5);
            QCOMPARE(sent[0].b, std::string(expected));
        }
    }

    // The port box keeps only digits, in the order typed: "2a1-" becomes "21". The password box
    // hides its text.
    void NumberFieldsTakeDigitsOnly()
    {
        CFtpPropDlg form;
        form.show();
        auto* port = FindControl<QLineEdit>(&form, CFtpPropDlg::kPortId);
        // Cleared first, so only the typed keys are left to compare.
        port->clear();
        QTest::keyClicks(port, "2a1-");
        QCOMPARE(port->text(), QString("21"));
        QCOMPARE(FindControl<QLineEdit>(&form, CFtpPropDlg::kPasswordId)->echoMode(), QLineEdit::Password);
    }

    // Choosing a site template refills the boxes without any MSG_FTP_FIELD_EDITED. It answers with
    // one MSG_FTP_SITE_LOADED.
    void RefillFromTemplateSendsNoEdit()
    {
        CFtpPropDlg form;
        CTemplNode site("Work", CTemplNode::kSite);
        CFtpLoginInfo login;
        login.SetHostName("Work");
        login.SetHostAddress("work.test");
        login.SetPassword("pw");
        // Copies the login's fields into the template node's properties, which the form reads when
        // the node is chosen.
        CTemplNode::FromLoginInfo(&site, login);
        CRecordingListener bus;
        {
            // The braces end the sender's life before the checks below.
            CMsgSend chosen(MSG_FTP_TEMPLATE_SELECTED, static_cast<CObj*>(&site));
        }
        // The refill comes from the form itself, so nothing may be reported as a user edit.
        QVERIFY(bus.Of(MSG_FTP_FIELD_EDITED).empty());
        QCOMPARE(bus.Of(MSG_FTP_SITE_LOADED).size(), size_t(1));
        QCOMPARE(FindControl<QLineEdit>(&form, CFtpPropDlg::kHostAddressId)->text(), QString("work.test"));
        QCOMPARE(FindControl<QLineEdit>(&form, CFtpPropDlg::kPasswordId)->text(), QString("pw"));

        // A folder or a template root changes nothing and says nothing.
        CTemplNode folder("F", CTemplNode::kFolder);
        {
            // A folder node sends no MSG_FTP_SITE_LOADED, and the host address stays as the site
            // left it.
            CMsgSend chosen(MSG_FTP_TEMPLATE_SELECTED, static_cast<CObj*>(&folder));
        }
        QCOMPARE(bus.Of(MSG_FTP_SITE_LOADED).size(), size_t(1));
        QCOMPARE(form.GetLoginInfo().GetHostAddress(), std::string("work.test"));
    }

    // A null node keeps the remote path. A chosen folder node writes its path, with the trailing
    // slash, to the login info and to the box.
    void ChosenFolderSetsTheRemotePathAndNoNodeKeepsIt()
    {
        CFtpPropDlg form;
        form.GetLoginInfo().SetRemotePath(CFtpPath("/kept/"));
        {
            // A null object stands for "no folder chosen", as the tree sends right after a load.
            CMsgSend none(MSG_FTP_NODE_CHOSEN, static_cast<CObj*>(nullptr));
        }
        QCOMPARE(form.GetLoginInfo().GetRemotePath().GetPath(), std::string("/kept/"));
        CFtpLoginInfo login;
        login.SetHostAddress("h");
        // A site root with one child, "pub", marked as a folder so the form takes its remote path
        // "/pub/".
        auto root = CFtpNode::CreateSiteRoot(login);
        auto* pub = CFtpNode::AddChildNode(root.get(), "pub");
        pub->SetRemoteName("pub");
        pub->SetState(CObjNode::kStateFolder);
        {
            CMsgSend chosen(MSG_FTP_NODE_CHOSEN, static_cast<CObj*>(pub));
        }
        QCOMPARE(form.GetLoginInfo().GetRemotePath().GetPath(), std::string("/pub/"));
        QCOMPARE(FindControl<QLineEdit>(&form, CFtpPropDlg::kRemotePathId)->text(), QString("/pub/"));
    }

    // MSG_FTP_SITE_ADDED fills the new template from the form: its name from the host name, and
    // its host address property. MSG_FTP_TEMPLATE_RELABELLED makes the form read the template
    // again.
    void NewSiteTakesTheFormAndRelabelRefills()
    {
        CFtpPropDlg form;
        form.GetLoginInfo().SetHostName("Form host");
        form.GetLoginInfo().SetHostAddress("form.test");
        CTemplNode site("NewSite", CTemplNode::kSite);
        {
            CMsgSend added(MSG_FTP_SITE_ADDED, static_cast<CObj*>(&site));
            // A result of 1 shows the form handled the message.
            QCOMPARE(added.GetResult(), 1);
        }
        QCOMPARE(site.GetName(), std::string("Form host"));
        std::string address;
        QVERIFY(site.GetProp(CTemplNode::kPropHostAddress, address));
        QCOMPARE(address, std::string("form.test"));

        // The template is changed directly, so only the relabel message can bring "Renamed" into
        // the form.
        site.SetProp(CTemplNode::kPropHostName, "Renamed");
        {
            CMsgSend relabelled(MSG_FTP_TEMPLATE_RELABELLED, static_cast<CObj*>(&site));
            QCOMPARE(relabelled.GetResult(), 1);
        }
        QCOMPARE(FindControl<QLineEdit>(&form, CFtpPropDlg::kHostNameId)->text(), QString("Renamed"));
    }
};

QUILLON_GUI_TEST(FtpPropDlgTest)
#include "FtpPropDlgTest.moc"
