// Korvath's small windows: the About box with the product version, and the note window with its
// margin, its read-only text and its scrolling.

#include "GuiTest.h"

#include "platform/system/ProductVersion.h"
#include "platform/desktop/UiService.h"
#include "tray/AboutDlg.h"
#include "tray/NoteDlg.h"
#include "ui/controls/ControlIds.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>

using quillon::FindControl;

class NoteAndAboutTest : public QObject {
    Q_OBJECT

private slots:
    void aboutShowsTheProductVersion()
    {
        const struct {
            const char* version;
            const char* shown;
        } table[] = {
            {"1, 2, 3, 45", "Version 1.2.3 (b45)"},
            {"1.2.3.45", "Version 1.2.3 (b45)"},
            {"7.0", "Version 7.0.0 (b0)"},
        };
        for (const auto& row : table) {
            quillon::SetProductVersionForTesting(row.version);
            CAboutDlg about;
            QCOMPARE(about.windowTitle(), QString("About Parvelle Schedule"));
            QCOMPARE(FindControl<QLabel>(&about, CAboutDlg::IDC_VERSION)->text(), QString(row.shown));
            QVERIFY(FindControl<QWidget>(&about, quillon::kIdOk));
        }
        quillon::SetProductVersionForTesting("");
    }

    void noteKeepsItsMarginAndCannotBeEdited()
    {
        QWidget owner;
        owner.resize(400, 300);
        CNoteDlg note;
        QVERIFY(note.Create(&owner));
        note.HideIfVisible();
        QVERIFY(note.isHidden());
        QCOMPARE(note.windowTitle(), QString("Properties"));
        QVERIFY(note.windowFlags() & Qt::Tool);
        QPlainTextEdit* edit = FindControl<QPlainTextEdit>(&note, CNoteDlg::IDC_NOTE);
        QVERIFY(edit);
        QVERIFY(edit->isReadOnly());
        QCOMPARE(edit->lineWrapMode(), QPlainTextEdit::NoWrap);

        std::string text;
        for (int i = 0; i < 200; ++i)
            text += "Line " + std::to_string(i) + ": " + std::string(300, 'x') + "\r\n";
        note.SetText(text);
        QVERIFY(note.isVisible());
        for (const QSize size : {QSize(500, 200), note.minimumSizeHint(), QSize(10, 10)}) {
            note.resize(size);
            QCoreApplication::processEvents();
            QCOMPARE(edit->geometry(), note.rect().adjusted(2, 2, -2, -2));
        }
        note.resize(500, 200);
        QCoreApplication::processEvents();
        QVERIFY(edit->verticalScrollBar()->maximum() > 0);
        QVERIFY(edit->horizontalScrollBar()->maximum() > 0);
        QTest::keyClicks(edit, "typed");
        QVERIFY(!edit->toPlainText().contains("typed"));
    }
};

QUILLON_GUI_TEST(NoteAndAboutTest)
#include "NoteAndAboutTest.moc"
