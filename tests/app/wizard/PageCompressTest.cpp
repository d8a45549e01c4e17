// "How?": enabling from the kind bits, saving the mode and the checks, the checks in their order,
// and the exclusion dialog behind "...".

#include "GuiTest.h"
#include "WizardTestHelpers.h"
#include "WizardTestUi.h"

#include "app/wizard/ExcludeDlg.h"
#include "app/wizard/PageCompress.h"
#include "engine/job/ZemItem.h"
#include "ui/controls/ControlIds.h"
#include "ui/sheet/SheetHost.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <memory>

using quillon::FindControl;

namespace {

// The page alone in a shown properties sheet over the item.
struct Shown {
    // page is declared before sheet, so it is built over the item first and AddPage receives a
    // constructed page.
    explicit Shown(CZemItem& item) : page(&item)
    {
        sheet.AddPage(&page);
        sheet.Prepare();
        sheet.show();
    }
    // Looks the control up as a plain QWidget, so any control id works for the enabled check.
    bool Enabled(int id) const { return FindControl<QWidget>(&page, id)->isEnabled(); }
    // Defaults to QLineEdit, the type of the page's text fields.
    template <class T = QLineEdit>
    T* Control(int id) const
    {
        return FindControl<T>(&page, id);
    }

    CPageCompress page;
    quillon::CSheetHost sheet {"Properties"};
};

} // namespace

class PageCompressTest : public QObject {
    Q_OBJECT
private slots:
    void EnablingFollowsTheKindBits();
    void ClicksRefreshTheEnabling();
    void SavingSetsTheModeBits();
    void ChecksInTheirOrder();
    void ExcludeOkCopiesTheFilter();
    void ExcludeCancelChangesNothing();
};

void PageCompressTest::EnablingFollowsTheKindBits()
{
    // All eight combinations of compress, automatic name and password protection, each on a fresh
    // item and page.
    for (int compress = 0; compress < 2; ++compress)
        for (int automatic = 0; automatic < 2; ++automatic)
            for (int protect = 0; protect < 2; ++protect) {
                CZemItem item;
                item.SetDefaults();
                // Compress or simple copy is the base type; the automatic-name and password bits
                // are or'ed on top.
                int type = compress ? CTansform::kCompress : CTansform::kSimpleCopy;
                if (automatic)
                    type |= CTansform::kAutoZipName;
                if (protect)
                    type |= CTansform::kPasswordProtected;
                item.GetTransform().SetType(type);
                Shown shown(item);
                // The zip name edit is enabled only when compressing without the automatic name;
                // compress 1 with automatic 1 gives false.
                QCOMPARE(shown.Enabled(CPageCompress::IDC_ZIP_NAME), compress && !automatic);
                QCOMPARE(shown.Enabled(CPageCompress::IDC_AUTO), bool(compress));
                QCOMPARE(shown.Enabled(CPageCompress::IDC_PASSWORD_PROTECT), bool(compress));
                // The two password edits need both compression and protection; protect alone on a
                // simple copy leaves them off.
                QCOMPARE(shown.Enabled(CPageCompress::IDC_PASSWORD), compress && protect);
                QCOMPARE(shown.Enabled(CPageCompress::IDC_PASSWORD_RETYPE), compress && protect);
                QCOMPARE(shown.Enabled(CPageCompress::IDC_PREFIX), compress && automatic);
                // The exclusion edit and its button are enabled in every combination, compressing
                // or not.
                QVERIFY(shown.Enabled(CPageCompress::IDC_EXCLUDE));
                QVERIFY(shown.Enabled(CPageCompress::IDC_EXCLUDE_BUTTON));
                // The automatic control is a checkable QPushButton, so its state is read with
                // isChecked.
                QCOMPARE(shown.Control<QPushButton>(CPageCompress::IDC_AUTO)->isChecked(),
                    bool(automatic));
                QCOMPARE(shown.Control<QCheckBox>(CPageCompress::IDC_PASSWORD_PROTECT)->isChecked(),
                    bool(protect));
                QCOMPARE(shown.Control<QRadioButton>(compress ? CPageCompress::IDC_COMPRESS
                                                              : CPageCompress::IDC_SIMPLE_COPY)
                             ->isChecked(),
                    true);
                // Synchronize keeps its place, unseen.
                QVERIFY(!shown.Control<QRadioButton>(CPageCompress::IDC_SYNCHRONIZE)->isVisible());
            }
}

// Each click below writes to the item at once: no UpdateData call is made, yet the type ends up
// holding all three bits.
void PageCompressTest::ClicksRefreshTheEnabling()
{
    CZemItem item;
    item.SetDefaults();
    Shown shown(item);
    QVERIFY(!shown.Enabled(CPageCompress::IDC_ZIP_NAME));
    shown.Control<QRadioButton>(CPageCompress::IDC_COMPRESS)->click();
    QVERIFY(shown.Enabled(CPageCompress::IDC_ZIP_NAME));
    QVERIFY(!shown.Enabled(CPageCompress::IDC_PASSWORD));
    shown.Control<QCheckBox>(CPageCompress::IDC_PASSWORD_PROTECT)->click();
    QVERIFY(shown.Enabled(CPageCompress::IDC_PASSWORD));
    shown.Control<QPushButton>(CPageCompress::IDC_AUTO)->click();
    QVERIFY(!shown.Enabled(CPageCompress::IDC_ZIP_NAME));
    QVERIFY(shown.Enabled(CPageCompress::IDC_PREFIX));
    QCOMPARE(item.GetTransform().GetType(),
        CTansform::kCompress | CTansform::kPasswordProtected | CTansform::kAutoZipName);
}

void PageCompressTest::SavingSetsTheModeBits()
{
    // With radio -1 no mode is chosen, and bits is the whole expected type part after saving over
    // the preset kDeleteSource.
    struct Case {
        int radio; // -1 none
        int bits;  // mode bits expected with 0x20 set before
    };
    // In the last row no radio is set, so the preset kDeleteSource is saved back unchanged.
    const Case cases[] = {
        {CPageCompress::IDC_SIMPLE_COPY, CTansform::kSimpleCopy},
        {CPageCompress::IDC_COMPRESS, CTansform::kCompress},
        {CPageCompress::IDC_SYNCHRONIZE, CTansform::kSync},
        {-1, CTansform::kDeleteSource},
    };
    for (const Case& c : cases)
        for (int checks = 0; checks < 2; ++checks) {
            CZemItem item;
            item.SetDefaults();
            item.GetTransform().SetType(CTansform::kDeleteSource);
            Shown shown(item);
            if (c.radio >= 0)
                shown.Control<QRadioButton>(c.radio)->setChecked(true);
            shown.Control<QPushButton>(CPageCompress::IDC_AUTO)->setChecked(checks);
            shown.Control<QCheckBox>(CPageCompress::IDC_PASSWORD_PROTECT)->setChecked(checks);
            shown.Control(CPageCompress::IDC_PREFIX)->setText("pre");
            shown.Control(CPageCompress::IDC_EXCLUDE)->setText("obj exe");
            // Moves the controls into the item; the type is the chosen mode plus the two checks'
            // bits.
            shown.page.UpdateData(true);
            const int checkBits = checks ? CTansform::kAutoZipName | CTansform::kPasswordProtected : 0;
            QCOMPARE(item.GetTransform().GetType(), c.bits | checkBits);
            QCOMPARE(item.GetTransform().GetZipPrefix(), std::string("pre"));
            QCOMPARE(item.GetTransform().GetFilter().GetExcludeText(), std::string("obj exe"));
            // The exclusion text of two words gives two excluded extensions.
            QCOMPARE(item.GetTransform().GetFilter().GetExcludedExtensions().size(), size_t(2));
        }
    // Compress to Simple Copy keeps the checks' bits as the checks say.
    CZemItem item;
    item.SetDefaults();
    item.GetTransform().SetType(CTansform::kCompress | CTansform::kAutoZipName |
                                CTansform::kPasswordProtected);
    Shown shown(item);
    // The click alone rewrites the item's type, with no UpdateData call.
    shown.Control<QRadioButton>(CPageCompress::IDC_SIMPLE_COPY)->click();
    QCOMPARE(item.GetTransform().GetType(), CTansform::kSimpleCopy | CTansform::kAutoZipName |
                                                CTansform::kPasswordProtected);
}

void PageCompressTest::ChecksInTheirOrder()
{
    // retype null leaves the retype edit as loaded; text null means Validate passes; focus is the
    // control id expected to take focus, empty when none.
    struct Case {
        int type;
        const char* zipName;
        const char* password;
        const char* retype; // null: as loaded
        const char* text;   // null: passes
        const char* focus;
    };
    // Shorthand types: compress alone, and compress with password protection.
    const int zip = CTansform::kCompress;
    const int pwd = CTansform::kCompress | CTansform::kPasswordProtected;
    // The rows fix the order of checks: a missing mode first, then a blank or whitespace-only
    // password, then an exact retype match that is sensitive to case and spaces, then a zip name
    // unless it is made automatically; a simple copy needs no zip name, and a retype left as
    // loaded matches the password.
    const Case cases[] = {
        {0, "a.zip", "", nullptr, "Transform must be selected", ""},
        {CTansform::kDeleteSource, "a.zip", "", nullptr, "Transform must be selected", ""},
        {pwd, "", " ", " ", "The password field must be entered", "1075"},
        {pwd, "", "secret", "secret ", "The password fields are not identical", "1076"},
        {pwd, "", "secret", "Secret", "The password fields are not identical", "1076"},
        {pwd, "", "secret", nullptr, "The zip file name must be entered", "1002"},
        {zip, " ", "", nullptr, "The zip file name must be entered", "1002"},
        {zip | CTansform::kAutoZipName, "", "", nullptr, nullptr, ""},
        {pwd | CTansform::kAutoZipName, "", "secret", nullptr, nullptr, ""},
        {pwd, "a.zip", "secret", "secret", nullptr, ""},
        {CTansform::kSimpleCopy, "", "", nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        // A fresh recorder per row, so only this row's message is seen.
        quillon::test::CWizardTestUi ui;
        CZemItem item;
        item.SetDefaults();
        item.GetTransform().SetType(c.type);
        item.GetTransform().SetZipName(c.zipName);
        item.GetTransform().SetZipPassword(c.password);
        Shown shown(item);
        if (c.retype)
            shown.Control(CPageCompress::IDC_PASSWORD_RETYPE)->setText(c.retype);
        // Compares Validate's result, the message shown and the focus with the row.
        quillon::test::CheckWrongEntry(ui, shown.page.Validate(), c.text, c.focus);
        // A QCOMPARE failing inside the helper returns only from the helper, so the loop checks
        // for a failure itself and stops at the first bad row.
        if (QTest::currentTestFailed())
            return;
    }
}

namespace {

// Runs "..." on the page; act works in the exclusion dialog once it is up and closes it.
void RunExclude(CPageCompress& page, const std::function<void(CExcludeDlg&)>& act)
{
    // Armed before the click, because the click opens the exclusion dialog modally.
    quillon::test::InNextModal<CExcludeDlg>(act);
    FindControl<QPushButton>(&page, CPageCompress::IDC_EXCLUDE_BUTTON)->click();
}

} // namespace

void PageCompressTest::ExcludeOkCopiesTheFilter()
{
    quillon::test::CWizardTestUi ui;
    // The folder picker will answer "/tmp" when Add Folder is pressed; the folder is stored with a
    // trailing slash.
    ui.pickerAnswers.push_back(std::string("/tmp"));
    CZemItem item;
    item.SetDefaults();
    // Set beforehand to show that OK leaves it as it was.
    item.GetTransform().GetFilter().SetIncludeSubFolders(1);
    Shown shown(item);
    // Typed into the page's edit but not yet saved, yet it is what the dialog opens with.
    shown.Control(CPageCompress::IDC_EXCLUDE)->setText("bak");
    RunExclude(shown.page, [](CExcludeDlg& dialog) {
        auto* extensions = FindControl<QPlainTextEdit>(&dialog, CExcludeDlg::IDC_EXTENSIONS);
        QCOMPARE(extensions->toPlainText(), QString("bak"));
        extensions->setPlainText("obj tmp");
        FindControl<QPushButton>(&dialog, CExcludeDlg::IDC_ADD_FOLDER)->click();
        FindControl<QPushButton>(&dialog, quillon::kIdOk)->click();
    });
    const CTansFilter& filter = item.GetTransform().GetFilter();
    QCOMPARE(filter.GetExcludeText(), std::string("obj tmp"));
    QCOMPARE(filter.GetExcludedFolders(), std::vector<std::string>({"/tmp/"}));
    QCOMPARE(filter.GetIncludeSubFolders(), 1);
    // After OK the page's edit shows the dialog's extensions too.
    QCOMPARE(shown.Control(CPageCompress::IDC_EXCLUDE)->text(), QString("obj tmp"));
}

void PageCompressTest::ExcludeCancelChangesNothing()
{
    quillon::test::CWizardTestUi ui;
    ui.pickerAnswers.push_back(std::string("/tmp"));
    CZemItem item;
    item.SetDefaults();
    // Both the text and the folders are preset, so the test can show that Cancel discards the new
    // text and the added folder alike.
    item.GetTransform().GetFilter().SetExcludeText("bak");
    item.GetTransform().GetFilter().SetExcludedFolders({"/var/"});
    Shown shown(item);
    RunExclude(shown.page, [](CExcludeDlg& dialog) {
        FindControl<QPlainTextEdit>(&dialog, CExcludeDlg::IDC_EXTENSIONS)->setPlainText("obj");
        FindControl<QPushButton>(&dialog, CExcludeDlg::IDC_ADD_FOLDER)->click();
        FindControl<QPushButton>(&dialog, quillon::kIdCancel)->click();
    });
    const CTansFilter& filter = item.GetTransform().GetFilter();
    QCOMPARE(filter.GetExcludeText(), std::string("bak"));
    QCOMPARE(filter.GetExcludedFolders(), std::vector<std::string>({"/var/"}));
}

QUILLON_GUI_TEST(PageCompressTest)
#include "PageCompressTest.moc"
