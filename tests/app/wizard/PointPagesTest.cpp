// "What?" and "Where?": loading by point type, the type radios, browsing for folders, files,
// shares and FTP sites with the default names, the checks, and "Disabled".

#include "GuiTest.h"
#include "WizardTestHelpers.h"
#include "WizardTestUi.h"

#include "app/wizard/FtpSiteDialog.h"
#include "app/wizard/NetworkBrowseDlg.h"
#include "app/wizard/PageDestination.h"
#include "app/wizard/PageSource.h"
#include "engine/job/ZemItem.h"
#include "ui/controls/ControlIds.h"
#include "ui/sheet/SheetHost.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using quillon::FindControl;
using quillon::test::CWizardTestUi;

namespace {

// Drives the source ("What?") and destination ("Where?") pages one at a time inside a CSheetHost,
// each bound to a CZemItem whose from and to points the page reads when shown and writes back on
// Browse, radio clicks or UpdateData. Shown adds, prepares and shows one page in its constructor,
// so the controls already reflect the item when a test reads them. ItemWith builds an item with
// default values and the given point types, MakeFtp turns a point into an FTP site, and
// ScriptedFtpDialog replaces the FTP connection dialog while it lives. Folder and file pickers are
// answered through CWizardTestUi and network dialogs through InNextModal, so each test scripts its
// answers before it clicks Browse.
template <class TPage>
struct Shown {
    // The page keeps the address of the item, so the item must outlive this Shown.
    explicit Shown(CZemItem& item) : page(&item)
    {
        sheet.AddPage(&page);
        sheet.Prepare();
        sheet.show();
    }
    // Defaults to QLineEdit, the type of the name (1001), path (1003) and FTP (1005) fields;
    // labels, radios, check boxes and buttons need their own type.
    template <class T = QLineEdit>
    T* Control(int id) const
    {
        return FindControl<T>(&page, id);
    }
    QString Text(int id) const { return Control(id)->text(); }
    // isHidden reads the widget's own hidden state, not whether its parents are visible.
    bool Shows(int id) const { return !FindControl<QWidget>(&page, id)->isHidden(); }
    bool Enabled(int id) const { return FindControl<QWidget>(&page, id)->isEnabled(); }
    // Returns the id of the first checked radio on the page, or -1 when none is checked, as for
    // the email and none types.
    int CheckedRadio() const
    {
        for (QRadioButton* radio : page.template findChildren<QRadioButton*>())
            if (radio->isChecked())
                return quillon::GetControlId(radio);
        return -1;
    }
    // Control 1004 is the Browse button on both pages.
    void Browse() { Control<QPushButton>(1004)->click(); }

    // page is declared before sheet, so the sheet that holds the page's address is destroyed
    // first.
    TPage page;
    quillon::CSheetHost sheet {"Properties"};
};

CZemItem ItemWith(int fromType, int toType)
{
    CZemItem item;
    item.SetDefaults();
    item.GetFromPoint().SetType(fromType);
    item.GetToPoint().SetType(toType);
    return item;
}

// Sets only the type, host and remote path; the point's own path stays as it was, and the
// "Source:" check below sets it separately.
void MakeFtp(CTansPoint& point, const char* host, const char* folder)
{
    point.SetType(CTansPoint::kFtpSite);
    point.GetLogin().SetHostAddress(host);
    point.GetLogin().SetRemotePath(CFtpPath(folder));
}

// A scripted "Connection Props": records what it was given, sets the host and answers.
struct ScriptedFtpDialog {
    // The runner reads this->answer at each run rather than the value given here, so changing
    // answer between Browse clicks changes the result, as FtpBrowse does.
    explicit ScriptedFtpDialog(int answer) : answer(answer)
    {
        quillon::SetFtpSiteDialogRunner([this](QWidget*, CFtpLoginInfo& login) {
            ++runs;
            given = login.GetHostAddress();
            login.SetHostAddress("ftp.example.org");
            login.SetRemotePath(CFtpPath("/pub/"));
            return this->answer;
        });
    }
    // Clearing the runner keeps a lambda that captures this from being called after the object is
    // gone.
    ~ScriptedFtpDialog() { quillon::SetFtpSiteDialogRunner({}); }
    int answer;
    int runs = 0;
    std::string given;
};

} // namespace

class PointPagesTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs cleanup after every test function, so each test starts without a network root.
    void cleanup() { CNetworkBrowseDlg::DeleteNetworkRoot(); }
    void SourceLoadsByType();
    void DestinationLoadsByType();
    void TypeClickEmptiesTheName();
    void SourceFolderBrowse();
    void CancelledPickers();
    void FileSourceBrowseAndSubfolders();
    void NetworkBrowse();
    void FtpBrowse();
    void Checks();
    void DisabledSetsAndClearsBitZero();
};

void PointPagesTest::SourceLoadsByType()
{
    struct Case {
        int type;
        const char* label;
        int radio;
        bool ftp;
        bool browse;
        bool subfolders;
    };
    // Email and none check no radio and disable Browse; only the file type disables the subfolders
    // box (1056); only FTP hides the path field and shows the FTP field, which holds the point's
    // location text.
    const Case cases[] = {
        {CTansPoint::kFolder, "Source Folder:", 1035, false, true, true},
        {CTansPoint::kFile, "Source File:", 1036, false, true, false},
        {CTansPoint::kEmail, "Unknown", -1, false, false, true},
        {CTansPoint::kFtpSite, "FTP Site:", 1037, true, true, true},
        {CTansPoint::kNetwork, "Network File:", 1038, false, true, true},
        {CTansPoint::kNone, "Unknown", -1, false, false, true},
    };
    for (const Case& c : cases) {
        CZemItem item = ItemWith(c.type, CTansPoint::kFolder);
        // The path is set for every type, FTP included, so the FTP field is compared with
        // GetLocation and not with this path.
        item.GetFromPoint().SetPath("/srv/data/");
        if (c.ftp)
            MakeFtp(item.GetFromPoint(), "ftp.example.com", "/pub/");
        Shown<CPageSource> shown(item);
        QCOMPARE(shown.Control<QLabel>(1032)->text(), QString(c.label));
        QCOMPARE(shown.CheckedRadio(), c.radio);
        QCOMPARE(shown.Shows(1003), !c.ftp);
        QCOMPARE(shown.Shows(1005), c.ftp);
        if (c.ftp)
            QCOMPARE(shown.Text(1005), QString::fromStdString(item.GetFromPoint().GetLocation()));
        QCOMPARE(shown.Enabled(1004), c.browse);
        QCOMPARE(shown.Enabled(1056), c.subfolders);
    }
}

void PointPagesTest::DestinationLoadsByType()
{
    struct Case {
        int type;
        int radio;
        bool ftp;
        bool pathEnabled;
    };
    // Only folder and network leave the path field enabled; FTP checks its radio yet disables the
    // path field, and Browse is enabled exactly when some radio is checked.
    const Case cases[] = {
        {CTansPoint::kFolder, 1035, false, true},
        {CTansPoint::kFile, -1, false, false},
        {CTansPoint::kEmail, -1, false, false},
        {CTansPoint::kFtpSite, 1037, true, false},
        {CTansPoint::kNetwork, 1038, false, true},
        {CTansPoint::kNone, -1, false, false},
    };
    for (const Case& c : cases) {
        CZemItem item = ItemWith(CTansPoint::kFolder, c.type);
        item.GetFromPoint().SetPath("/srv/data/");
        if (c.ftp)
            MakeFtp(item.GetToPoint(), "ftp.example.com", "/in/");
        Shown<CPageDestination> shown(item);
        QCOMPARE(shown.CheckedRadio(), c.radio);
        QCOMPARE(shown.Shows(1003), !c.ftp);
        QCOMPARE(shown.Shows(1005), c.ftp);
        if (c.ftp)
            QCOMPARE(shown.Text(1005), QString::fromStdString(item.GetToPoint().GetLocation()));
        QCOMPARE(shown.Enabled(1003), c.pathEnabled);
        QCOMPARE(shown.Enabled(1004), c.radio != -1);
        // Label 1033 shows the source point's path whatever the destination type is.
        QCOMPARE(shown.Control<QLabel>(1033)->text(), QString("/srv/data/"));
    }
    // A source folder named with a line break: the line shows it as the log writes it.
    {
        CZemItem named = ItemWith(CTansPoint::kFolder, CTansPoint::kFolder);
        named.GetFromPoint().SetPath("/srv/line\nbreak esc\x1b[31m/");
        Shown<CPageDestination> shown(named);
        QCOMPARE(shown.Control<QLabel>(1033)->text(), QString("/srv/line\\nbreak esc\\x1b[31m/"));
        // The stored path keeps the raw line break and escape characters, so only the label text
        // is escaped.
        QCOMPARE(named.GetFromPoint().GetPath(), std::string("/srv/line\nbreak esc\x1b[31m/"));
    }
    // The "Source:" line of an FTP source shows its URL text.
    CZemItem item = ItemWith(CTansPoint::kFolder, CTansPoint::kFolder);
    MakeFtp(item.GetFromPoint(), "ftp.example.com", "/pub/");
    // SetPath after MakeFtp gives the source a URL text as its path, and the label shows that
    // path.
    item.GetFromPoint().SetPath("ftp://ftp.example.com/pub/");
    Shown<CPageDestination> shown(item);
    QCOMPARE(shown.Control<QLabel>(1033)->text(), QString("ftp://ftp.example.com/pub/"));
}

void PointPagesTest::TypeClickEmptiesTheName()
{
    // Clicking the folder radio turns the FTP source into a folder point, empties its name and
    // both text fields and brings back the path field.
    CZemItem item = ItemWith(CTansPoint::kFtpSite, CTansPoint::kFtpSite);
    MakeFtp(item.GetFromPoint(), "ftp.example.com", "/pub/");
    item.GetFromPoint().SetName("Site");
    Shown<CPageSource> source(item);
    QVERIFY(!source.Text(1005).isEmpty());
    source.Control<QRadioButton>(1035)->click();
    QCOMPARE(item.GetFromPoint().GetType(), int(CTansPoint::kFolder));
    QCOMPARE(item.GetFromPoint().GetName(), std::string());
    QCOMPARE(source.Text(1001), QString());
    QCOMPARE(source.Text(1005), QString());
    QVERIFY(source.Shows(1003));

    // The destination loses its name the same way when its network radio is clicked.
    item.GetToPoint().SetName("Out");
    Shown<CPageDestination> destination(item);
    destination.Control<QRadioButton>(1038)->click();
    QCOMPARE(item.GetToPoint().GetType(), int(CTansPoint::kNetwork));
    QCOMPARE(item.GetToPoint().GetName(), std::string());
    QCOMPARE(destination.Text(1005), QString());
}

void PointPagesTest::SourceFolderBrowse()
{
    CWizardTestUi ui;
    // One answer for each of the first two Browse clicks; the third Browse is checked only for
    // where its picker starts.
    ui.pickerAnswers = {std::string("/tmp/work/Reports"), std::string("/tmp/work/Other")};
    CZemItem item = ItemWith(CTansPoint::kFolder, CTansPoint::kFolder);
    item.GetFromPoint().SetPath("/tmp/");
    Shown<CPageSource> shown(item);
    shown.Browse();
    QCOMPARE(ui.pickers.size(), size_t(1));
    QCOMPARE(ui.pickers[0].kind, std::string("folder"));
    QCOMPARE(ui.pickers[0].title, std::string("Browse for the folder"));
    // The path /tmp/ reaches the picker without its closing slash.
    QCOMPARE(ui.pickers[0].startFolder, std::string("/tmp"));
    QVERIFY(ui.pickers[0].newFolderButton);
    // The picked folder is stored with a closing slash, and the empty name becomes From followed
    // by the folder's last part, as "FromReports".
    QCOMPARE(item.GetFromPoint().GetPath(), std::string("/tmp/work/Reports/"));
    QCOMPARE(item.GetFromPoint().GetName(), std::string("FromReports"));
    QCOMPARE(shown.Text(1001), QString("FromReports"));
    QCOMPARE(shown.Text(1003), QString("/tmp/work/Reports/"));
    // A typed name stays.
    shown.Control(1001)->setText("Mine");
    shown.Browse();
    QCOMPARE(item.GetFromPoint().GetName(), std::string("Mine"));
    QCOMPARE(item.GetFromPoint().GetPath(), std::string("/tmp/work/Other/"));
    // A start that is no local folder starts the picker at home.
    shown.Control(1003)->setText("D:\\Work\\Reports\\");
    shown.Browse();
    QCOMPARE(ui.pickers.back().startFolder, std::string(qgetenv("HOME")));
}

void PointPagesTest::CancelledPickers()
{
    // No answers are queued, so both pickers come back without a choice: the paths stay, yet the
    // source still takes a default name from its old path (FromOld) while the destination's name
    // stays empty.
    CWizardTestUi ui;
    CZemItem item = ItemWith(CTansPoint::kFolder, CTansPoint::kFolder);
    item.GetFromPoint().SetPath("D:\\Work\\Old\\");
    item.GetToPoint().SetPath("/tmp/out/");
    {
        Shown<CPageSource> shown(item);
        shown.Browse();
        QCOMPARE(item.GetFromPoint().GetPath(), std::string("D:\\Work\\Old\\"));
        QCOMPARE(item.GetFromPoint().GetName(), std::string("FromOld"));
        QCOMPARE(shown.Text(1001), QString("FromOld"));
    }
    {
        Shown<CPageDestination> shown(item);
        shown.Browse();
        QCOMPARE(item.GetToPoint().GetPath(), std::string("/tmp/out/"));
        QCOMPARE(item.GetToPoint().GetName(), std::string());
        QCOMPARE(shown.Text(1001), QString());
    }
    // Each Browse opened one picker even though neither changed a path.
    QCOMPARE(ui.pickers.size(), size_t(2));
}

void PointPagesTest::FileSourceBrowseAndSubfolders()
{
    CWizardTestUi ui;
    ui.pickerAnswers = {std::string("/tmp/notes/todo.txt")};
    CZemItem item = ItemWith(CTansPoint::kFile, CTansPoint::kFolder);
    // The flag is set before the page is built, to show that the file type disables the box
    // without unchecking it or clearing the flag.
    item.GetTransform().GetFilter().SetIncludeSubFolders(1);
    Shown<CPageSource> shown(item);
    QVERIFY(!shown.Enabled(1056));
    QVERIFY(shown.Control<QCheckBox>(1056)->isChecked());
    shown.Browse();
    QCOMPARE(ui.pickers.back().kind, std::string("file"));
    QCOMPARE(item.GetFromPoint().GetPath(), std::string("/tmp/notes/todo.txt"));
    // For a file the default name takes the whole file name, extension included.
    QCOMPARE(item.GetFromPoint().GetName(), std::string("Fromtodo.txt"));
    QCOMPARE(item.GetTransform().GetFilter().GetIncludeSubFolders(), 1);
    // Back to Folder: the flag is as it was.
    shown.Control<QRadioButton>(1035)->click();
    QVERIFY(shown.Enabled(1056));
    QVERIFY(shown.Control<QCheckBox>(1056)->isChecked());
}

void PointPagesTest::NetworkBrowse()
{
    CWizardTestUi ui;
    // FillSmallNetwork gives the fake browser host alpha with share docs, which pickDocs selects.
    quillon::CFakeNetworkBrowser network;
    quillon::test::FillSmallNetwork(network);
    // Selects alpha, then docs, then presses OK; InNextModal hands it the next CNetworkBrowseDlg
    // shown modally, so it is queued before each Browse.
    auto pickDocs = [](CNetworkBrowseDlg& dialog) {
        auto* tree = FindControl<QTreeWidget>(&dialog, CNetworkBrowseDlg::IDC_TREE);
        tree->setCurrentItem(quillon::test::FindTreeItem(tree, "alpha"));
        tree->setCurrentItem(quillon::test::FindTreeItem(tree, "docs"));
        FindControl<QPushButton>(&dialog, quillon::kIdOk)->click();
    };
    CZemItem item = ItemWith(CTansPoint::kNetwork, CTansPoint::kNetwork);
    {
        Shown<CPageSource> shown(item);
        quillon::test::InNextModal<CNetworkBrowseDlg>(pickDocs);
        shown.Browse();
        // The chosen share is stored in backslash form with a closing forward slash.
        QCOMPARE(item.GetFromPoint().GetPath(), std::string("\\\\alpha\\docs/"));
        QCOMPARE(item.GetFromPoint().GetName(), std::string("Fromdocs"));
        QCOMPARE(shown.Text(1003), QString("\\\\alpha\\docs/"));
    }
    {
        Shown<CPageDestination> shown(item);
        // Cancel changes nothing.
        quillon::test::InNextModal<CNetworkBrowseDlg>([](CNetworkBrowseDlg& dialog) {
            FindControl<QPushButton>(&dialog, quillon::kIdCancel)->click();
        });
        shown.Browse();
        QCOMPARE(item.GetToPoint().GetPath(), std::string());
        QCOMPARE(item.GetToPoint().GetName(), std::string());
        quillon::test::InNextModal<CNetworkBrowseDlg>(pickDocs);
        shown.Browse();
        QCOMPARE(item.GetToPoint().GetPath(), std::string("\\\\alpha\\docs/"));
        // The same share picked for a destination is named with the To prefix.
        QCOMPARE(item.GetToPoint().GetName(), std::string("Todocs"));
    }
}

void PointPagesTest::FtpBrowse()
{
    CZemItem item = ItemWith(CTansPoint::kFtpSite, CTansPoint::kFtpSite);
    item.GetFromPoint().GetLogin().SetHostAddress("old.example.org");
    {
        // The source is named after any answer.
        ScriptedFtpDialog dialog(quillon::kIdCancel);
        Shown<CPageSource> shown(item);
        shown.Browse();
        QCOMPARE(dialog.runs, 1);
        // The dialog is handed the point's current host, old.example.org.
        QCOMPARE(dialog.given, std::string("old.example.org"));
        // After Cancel the point keeps its old host although the runner overwrote the login it was
        // given.
        QCOMPARE(item.GetFromPoint().GetLogin().GetHostAddress(), std::string("old.example.org"));
        // An FTP default name is only the prefix, with no folder part, here after Cancel and below
        // after OK.
        QCOMPARE(item.GetFromPoint().GetName(), std::string("From"));
        QCOMPARE(shown.Text(1001), QString("From"));
    }
    {
        ScriptedFtpDialog dialog(quillon::kIdOk);
        Shown<CPageSource> shown(item);
        // Emptying the name field lets this run set the default name again.
        shown.Control(1001)->setText("");
        shown.Browse();
        QCOMPARE(item.GetFromPoint().GetLogin().GetHostAddress(), std::string("ftp.example.org"));
        QCOMPARE(shown.Text(1005), QString::fromStdString(item.GetFromPoint().GetLocation()));
        QCOMPARE(item.GetFromPoint().GetName(), std::string("From"));
    }
    {
        // The destination only after OK.
        ScriptedFtpDialog dialog(quillon::kIdCancel);
        Shown<CPageDestination> shown(item);
        shown.Browse();
        QCOMPARE(item.GetToPoint().GetName(), std::string());
        // Cancel on the destination leaves both its name and its host empty.
        QVERIFY(item.GetToPoint().GetLogin().GetHostAddress().empty());
        // The same object answers OK on the next Browse, since the runner reads answer at each
        // run.
        dialog.answer = quillon::kIdOk;
        shown.Browse();
        QCOMPARE(item.GetToPoint().GetName(), std::string("To"));
        QCOMPARE(shown.Text(1001), QString("To"));
        QCOMPARE(item.GetToPoint().GetLogin().GetHostAddress(), std::string("ftp.example.org"));
    }
}

void PointPagesTest::Checks()
{
    struct Case {
        bool source;
        int type;
        const char* name;
        const char* path; // for FTP: the host address
        const char* text; // null: passes
        const char* focus;
    };
    // Each row sets one point while the other stays a default folder point. A name or path of
    // blanks counts as missing, a missing FTP host is reported on the FTP field 1005 and not 1003,
    // and a type the page does not offer is reported with no focus. The email rows show the name
    // is checked before the type.
    const Case cases[] = {
        {true, CTansPoint::kFolder, " ", "/tmp/", "The name field must be entered", "1001"},
        {true, CTansPoint::kEmail, "", "", "The name field must be entered", "1001"},
        {true, CTansPoint::kFolder, "Docs", "  ", "The path/url field must be entered", "1003"},
        {true, CTansPoint::kFile, "Docs", "", "The path/url field must be entered", "1003"},
        {true, CTansPoint::kNetwork, "Docs", "", "The path/url field must be entered", "1003"},
        {true, CTansPoint::kFtpSite, "Docs", "", "The path/url field must be entered", "1005"},
        {true, CTansPoint::kEmail, "Docs", "/tmp/", "The source type must be entered", ""},
        {true, CTansPoint::kNone, "Docs", "/tmp/", "The source type must be entered", ""},
        {true, CTansPoint::kFolder, "Docs", "/tmp/", nullptr, ""},
        {true, CTansPoint::kFtpSite, "Docs", "ftp.example.org", nullptr, ""},
        {false, CTansPoint::kFolder, "", "/tmp/", "The name field must be entered", "1001"},
        {false, CTansPoint::kFolder, "Out", "", "The path/url field must be entered", "1003"},
        {false, CTansPoint::kFtpSite, "Out", "", "The path/url field must be entered", "1005"},
        {false, CTansPoint::kFile, "Out", "/tmp/", "The destination type must be entered", ""},
        {false, CTansPoint::kNetwork, "Out", "\\\\alpha\\docs/", nullptr, ""},
    };
    for (const Case& c : cases) {
        // A fresh CWizardTestUi per row, so CheckWrongEntry sees only the boxes shown by this
        // row's Validate.
        CWizardTestUi ui;
        CZemItem item = ItemWith(CTansPoint::kFolder, CTansPoint::kFolder);
        CTansPoint& point = c.source ? item.GetFromPoint() : item.GetToPoint();
        point.SetType(c.type);
        point.SetName(c.name);
        if (c.type == CTansPoint::kFtpSite)
            point.GetLogin().SetHostAddress(c.path);
        else
            point.SetPath(c.path);
        int valid = 0;
        if (c.source) {
            Shown<CPageSource> shown(item);
            valid = shown.page.Validate();
        } else {
            Shown<CPageDestination> shown(item);
            valid = shown.page.Validate();
        }
        quillon::test::CheckWrongEntry(ui, valid, c.text, c.focus);
        // A failed QCOMPARE inside the helper only returns from the helper, so the loop stops here
        // at the first failing row.
        if (QTest::currentTestFailed())
            return;
    }
}

void PointPagesTest::DisabledSetsAndClearsBitZero()
{
    CZemItem item = ItemWith(CTansPoint::kFolder, CTansPoint::kFolder);
    // Bit 0x10 is set beforehand to show that the check box changes only bit zero and keeps the
    // rest.
    item.SetFlags(0x10);
    Shown<CPageDestination> shown(item);
    QVERIFY(!shown.Control<QCheckBox>(1089)->isChecked());
    shown.Control<QCheckBox>(1089)->setChecked(true);
    // The check box state is read into the item by UpdateData(true), so each setChecked is
    // followed by it before the flags are compared.
    shown.page.UpdateData(true);
    QCOMPARE(item.GetFlags(), 0x11u);
    shown.Control<QCheckBox>(1089)->setChecked(false);
    shown.page.UpdateData(true);
    QCOMPARE(item.GetFlags(), 0x10u);
}

QUILLON_GUI_TEST(PointPagesTest)
#include "PointPagesTest.moc"
