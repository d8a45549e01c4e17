// The template node: numbered properties, the password kept protected, and the way between a
// site node and a login record.

#include "GuiTest.h"

#include "app/ftp/TemplNode.h"
#include "model/app/FtpLoginInfo.h"
#include "platform/desktop/SecretProtector.h"
#include "support/RecordingTree.h"

#include <memory>

// Each slot builds its own nodes, so no case depends on another; the tree-text cases parse through
// a default-built holder node and own the returned root through a unique_ptr.
class TemplNodeTest : public QObject {
    Q_OBJECT
private slots:
    void PasswordIsStoredProtectedAndReadPlain()
    {
        CTemplNode site("Site", CTemplNode::kSite);
        QVERIFY(site.SetProp(CTemplNode::kPropPassword, "s3cret;pw"));
        // The password property is stored under the numeric key "3", the same key the tree texts
        // below use for it; at() fails the test by throwing if the key is missing.
        const std::string stored = site.GetProperties().at("3");
        QVERIFY(quillon::IsProtectedSecret(stored));
        // Neither the plain text nor a ';' may appear in the stored form, because ';' ends each
        // entry in a node's op text and the value must sit there unchanged.
        QVERIFY(stored.find("s3cret") == std::string::npos);
        QVERIFY(stored.find(';') == std::string::npos);
        std::string plain;
        QVERIFY(site.GetProp(CTemplNode::kPropPassword, plain));
        QCOMPARE(plain, std::string("s3cret;pw"));
        // After a successful open no password error is recorded.
        QVERIFY(site.GetPasswordError().empty());
    }

    void OldCodedPasswordStillReads()
    {
        CTemplNode holder;
        // The value under key 3 here is an old coded password, not a protected secret, yet
        // ToLoginInfo still yields the plain password the test expects.
        std::unique_ptr<CObjNode> root(holder.LoadTreeFromText(
            "<NODE name='My Ftp Sites' type='1'><NODE name='Old' type='3' op='1=old.host;3=610301;'></NODE></NODE>"));
        QVERIFY(root);
        auto* site = dynamic_cast<CTemplNode*>(root->GetChildren().GetHead());
        QVERIFY(site);
        CFtpLoginInfo login;
        QVERIFY(CTemplNode::ToLoginInfo(login, site));
        QCOMPARE(login.GetPassword(), std::string("abc"));
        QCOMPARE(login.GetHostAddress(), std::string("old.host"));
    }

    void UnopenablePasswordGivesEmptyAndError()
    {
        CTemplNode site("Site", CTemplNode::kSite);
        QVERIFY(site.SetProp(CTemplNode::kPropPassword, "pw"));
        std::string stored = site.GetProperties().at("3");
        // Flips one character near the end of the protected text, turning 'A' into 'B' and
        // anything else into 'A', so the length stays the same but the text can no longer be
        // opened.
        stored[stored.size() - 3] = stored[stored.size() - 3] == 'A' ? 'B' : 'A';
        CTemplNode damaged("Site", CTemplNode::kSite);
        // Goes through the base-class SetProp so the damaged text is stored as given; CTemplNode's
        // own SetProp protects what it is handed, as the first case shows.
        damaged.CObjNode::SetProp(CTemplNode::kPropPassword, stored);
        // Starts non-empty to prove GetProp clears the output instead of leaving it untouched.
        std::string plain = "x";
        // GetProp still returns true: a failed open shows only as an empty value plus a recorded
        // error.
        QVERIFY(damaged.GetProp(CTemplNode::kPropPassword, plain));
        QVERIFY(plain.empty());
        QVERIFY(!damaged.GetPasswordError().empty());
    }

    void LoginRecordRoundTrip()
    {
        CFtpLoginInfo login;
        login.SetHostName("Work");
        login.SetHostAddress("ftp.example.test");
        login.SetLoginName("bob");
        login.SetPassword("pw");
        login.SetPort(2121);
        login.SetPassiveMode(0);
        login.SetRetries(7);
        login.SetRemotePath(CFtpPath("/pub/in/"));
        CTemplNode site("x", CTemplNode::kSite);
        // Besides copying the fields, FromLoginInfo renames the node from "x" to the login's host
        // name.
        QVERIFY(CTemplNode::FromLoginInfo(&site, login));
        QCOMPARE(site.GetName(), std::string("Work"));
        CFtpLoginInfo back;
        // This field is not held by a template, so it is set only to check that ToLoginInfo resets
        // it.
        back.SetDescription("kept?");
        QVERIFY(CTemplNode::ToLoginInfo(back, &site));
        // The checks after IsEqual pin passive mode 0, retries 7 and the remote path one by one.
        QVERIFY(back.IsEqual(login));
        QCOMPARE(back.GetPassiveMode(), 0);
        QCOMPARE(back.GetRetries(), 7);
        QCOMPARE(back.GetRemotePath().GetPath(), std::string("/pub/in/"));
        // Reset first: what a template does not keep goes back to the defaults.
        QVERIFY(back.GetDescription().empty());
    }

    void BlankHostNameNamesTheSiteNewSite()
    {
        CFtpLoginInfo login;
        login.SetHostName("   ");
        CTemplNode site("x", CTemplNode::kSite);
        // The result is not checked here; a host name of only spaces counts as blank and gives the
        // default name.
        CTemplNode::FromLoginInfo(&site, login);
        QCOMPARE(site.GetName(), std::string("NewSite"));
    }

    void OnlySitesConvert()
    {
        CFtpLoginInfo login;
        login.SetHostAddress("kept");
        // Root (1), folder (2) and type 0 are all refused; only the site type, written as 3 in the
        // tree texts, converts.
        for (int type : {1, 2, 0}) {
            CTemplNode node("n", type);
            QVERIFY(!CTemplNode::ToLoginInfo(login, &node));
            QVERIFY(!CTemplNode::FromLoginInfo(&node, login));
            // A refused ToLoginInfo leaves the login untouched, so the host address set before the
            // loop survives every round.
            QCOMPARE(login.GetHostAddress(), std::string("kept"));
        }
    }

    void ImagesByType()
    {
        CRecordingTree tree;
        // Each row lists a node type with the normal and selected image it should get once
        // inserted: root 1/1, folder 3/4, site 2/2, and the unknown type 7 falls back to 0/0.
        const struct {
            int type;
            int image;
            int selected;
        } cases[] = {{1, 1, 1}, {2, 3, 4}, {3, 2, 2}, {7, 0, 0}};
        for (const auto& c : cases) {
            CTemplNode node("n", c.type);
            node.InsertIntoTree(tree, false);
            QCOMPARE(node.GetImage(), c.image);
            QCOMPARE(node.GetSelectedImage(), c.selected);
        }
    }

    void ChildrenReadFromTextAreTemplateNodes()
    {
        CTemplNode holder;
        std::unique_ptr<CObjNode> root(holder.LoadTreeFromText(
            "<NODE name='R' type='1'><NODE name='F' type='2'><NODE name='S' type='3'></NODE></NODE></NODE>"));
        QVERIFY(dynamic_cast<CTemplNode*>(root.get()));
        // Reaches the grandchild site as well, so every level read from text becomes a CTemplNode,
        // not just the root.
        QVERIFY(dynamic_cast<CTemplNode*>(root->GetChildren().GetHead()->GetChildren().GetHead()));
    }
};

QUILLON_GUI_TEST(TemplNodeTest)
#include "TemplNodeTest.moc"
