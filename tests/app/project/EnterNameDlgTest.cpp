// "Enter Name": OK follows the typing, the caption replaces the title, the name comes back as typed.

#include "GuiTest.h"

#include "app/project/EnterNameDlg.h"
#include "platform/desktop/UiService.h"
#include "ui/controls/ControlIds.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using quillon::FindControl;

// Each slot builds its own dialog, so no state carries from one test case to the next.
class EnterNameDlgTest : public QObject {
    Q_OBJECT

private slots:
    void okFollowsTheTyping()
    {
        CEnterNameDlg dialog;
        // InitDialog alone creates the controls without showing the dialog, so they can be
        // inspected with no modal loop running.
        dialog.InitDialog();
        auto* edit = FindControl<QLineEdit>(&dialog, 1001);
        auto* ok = FindControl<QPushButton>(&dialog, quillon::kIdOk);
        QVERIFY(edit && ok);
        QCOMPARE(FindControl<QLabel>(&dialog, 1067)->text(), QString("Enter new name here:"));
        QCOMPARE(dialog.windowTitle(), QString("Enter Name"));
        // With the edit still empty, OK starts out disabled.
        QVERIFY(!ok->isEnabled());
        // Each pair is the text typed and whether OK is then enabled: text of only spaces or a tab
        // keeps OK off, any other character turns it on even with spaces around it, and a forward
        // slash keeps it off while a backslash does not.
        const std::pair<const char*, bool> typed[] = {
            {" ", false}, {"  x", true}, {"  x ", true}, {"  ", false}, {"\t", false},
            {"a/", false}, {"a", true}, {"a\\b", true},
        };
        for (const auto& [text, enabled] : typed) {
            // Clearing first means each case is judged on its own text rather than on text
            // appended to the previous case.
            edit->clear();
            // The text is typed key by key, as a user would enter it, and OK is checked only after
            // the last key.
            QTest::keyClicks(edit, text);
            // The typed text is the failure message, so a failing case names itself.
            QVERIFY2(ok->isEnabled() == enabled, text);
        }
    }

    void nameComesBackUntrimmedAfterOk()
    {
        CEnterNameDlg dialog;
        dialog.SetName("Home");
        dialog.SetCaption("Rename the solution");
        // The second lambda acts on the dialog while DoModal runs it; the result is DoModal's
        // return value.
        const int result = quillon::test::RunModal(dialog, [&] { return dialog.DoModal(); }, [&] {
            // SetCaption, called before DoModal, replaces the default "Enter Name" title.
            QCOMPARE(dialog.windowTitle(), QString("Rename the solution"));
            auto* edit = FindControl<QLineEdit>(&dialog, 1001);
            // SetName seeds the edit with the name the dialog starts from.
            QCOMPARE(edit->text(), QString("Home"));
            // Spaces on both sides show whether GetName trims what was typed.
            edit->setText(" Office ");
            // Return ends the dialog through OK, so DoModal returns kIdOk.
            QTest::keyClick(edit, Qt::Key_Return);
        });
        QCOMPARE(result, int(quillon::kIdOk));
        QCOMPARE(dialog.GetName(), QString(" Office "));
    }

    void cancelLeavesTheName()
    {
        CEnterNameDlg dialog;
        dialog.SetName("Home");
        const int result = quillon::test::RunModal(dialog, [&] { return dialog.DoModal(); }, [&] {
            // The edit is changed before Cancel is clicked, so GetName must ignore the edit and
            // keep the name set earlier.
            FindControl<QLineEdit>(&dialog, 1001)->setText("Other");
            FindControl<QPushButton>(&dialog, quillon::kIdCancel)->click();
        });
        QCOMPARE(result, int(quillon::kIdCancel));
        QCOMPARE(dialog.GetName(), QString("Home"));
    }
};

QUILLON_GUI_TEST(EnterNameDlgTest)
#include "EnterNameDlgTest.moc"
