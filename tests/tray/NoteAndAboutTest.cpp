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
        // Each row pairs the version string as set with the label text the box must show: the
        // comma form and the dotted form of the same four numbers both give the same label, and
        // "7.0" must be padded to three parts with build 0.
        const struct {
            const char* version;
            const char* shown;
        } table[] = {
            {"1, 2, 3, 45", "Version 1.2.3 (b45)"},
            {"1.2.3.45", "Version 1.2.3 (b45)"},
            {"7.0", "Version 7.0.0 (b0)"},
        };
        for (const auto& row : table) {
            // The version is set before the box is constructed, so each row's box is built with
            // that row's value rather than the previous row's.
            quillon::SetProductVersionForTesting(row.version);
            CAboutDlg about;
            QCOMPARE(about.windowTitle(), QString("About Parvelle Schedule"));
            QCOMPARE(FindControl<QLabel>(&about, CAboutDlg::IDC_VERSION)->text(), QString(row.shown));
            QVERIFY(FindControl<QWidget>(&about, quillon::kIdOk));
        }
        // Resets the testing version after the table so later tests don't run with the last row's
        // value.
        quillon::SetProductVersionForTesting("");
    }

    void noteKeepsItsMarginAndCannotBeEdited()
    {
        QWidget owner;
        owner.resize(400, 300);
        CNoteDlg note;
        // The note is created with an owner and then hidden, and the test checks that it is
        // hidden, so the later `SetText` call is what makes it visible.
        QVERIFY(note.Create(&owner));
        note.HideIfVisible();
        QVERIFY(note.isHidden());
        QCOMPARE(note.windowTitle(), QString("Properties"));
        QVERIFY(note.windowFlags() & Qt::Tool);
        QPlainTextEdit* edit = FindControl<QPlainTextEdit>(&note, CNoteDlg::IDC_NOTE);
        QVERIFY(edit);
        QVERIFY(edit->isReadOnly());
        QCOMPARE(edit->lineWrapMode(), QPlainTextEdit::NoWrap);

        // Two hundred lines, each over 300 characters and ending in "\r\n": with wrapping off,
        // this overflows the edit both down and across.
        std::string text;
        for (int i = 0; i < 200; ++i)
            text += "Line " + std::to_string(i) + ": " + std::string(300, 'x') + "\r\n";
        note.SetText(text);
        // `SetText` shows the note by itself; no `show()` call is made.
        QVERIFY(note.isVisible());
        // Three sizes: one larger than needed, the note's own minimum hint, and 10 x 10. In every
        // case the edit must keep a 2-pixel margin on each side of the note's rect.
        for (const QSize size : {QSize(500, 200), note.minimumSizeHint(), QSize(10, 10)}) {
            note.resize(size);
            // Lets the pending resize and layout events run, so the edit's geometry is read after
            // it has followed the note.
            QCoreApplication::processEvents();
            QCOMPARE(edit->geometry(), note.rect().adjusted(2, 2, -2, -2));
        }
        // Back to a size smaller than the text, so both scroll bars must have a range above zero.
        note.resize(500, 200);
        QCoreApplication::processEvents();
        QVERIFY(edit->verticalScrollBar()->maximum() > 0);
        QVERIFY(edit->horizontalScrollBar()->maximum() > 0);
        // Typing into the read-only edit must leave the text without the typed word.
        QTest::keyClicks(edit, "typed");
        QVERIFY(!edit->toPlainText().contains("typed"));
    }

    void noteOpensOverItsOwnerShowingItsText()
    {
        // Made while its owner has no place yet (as the dialog makes it at its start), shown once
        // the owner stands elsewhere: it opens over the owner's middle, as large as its text
        // needs, never smaller than it was made nor larger than most of the screen.
        QWidget owner;
        owner.resize(640, 400);
        CNoteDlg note;
        QVERIFY(note.Create(&owner));
        note.HideIfVisible();
        // The size right after `Create` is the lower bound that every later showing is checked
        // against.
        const QSize made = note.size();
        const QRect screen = owner.screen()->availableGeometry();
        // The owner is moved only after the note was made, to an eighth of the screen across and a
        // tenth down. Centring must therefore follow where the owner stands when the note is
        // shown.
        owner.move(screen.topLeft() + QPoint(screen.width() / 8, screen.height() / 10));
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        QPlainTextEdit* edit = FindControl<QPlainTextEdit>(&note, CNoteDlg::IDC_NOTE);

        // Each line is the 17-character prefix "Status:.......OK " followed by `width` copies of
        // one letter, cycling a to z by line. For example, `details(3, 10)` gives three lines of
        // 27 characters plus "\r\n".
        const auto details = [](int lines, int width) {
            std::string text;
            for (int i = 0; i < lines; ++i)
                text += "Status:.......OK " + std::string(size_t(width), char('a' + i % 26)) + "\r\n";
            return text;
        };
        const struct {
            const char* name;
            std::string text;
            bool fits; // the whole text shows without scrolling
        } cases[] = {
            {"a short text", details(3, 10), true},
            {"the details of a run", details(20, 50), true},
            {"a long and wide text", details(400, 600), false},
        };
        for (const auto& c : cases) {
            // Hiding before each `SetText` makes every case a fresh showing, with its own size and
            // place.
            note.HideIfVisible();
            note.SetText(c.text);
            QVERIFY2(note.isVisible(), c.name);
            QCoreApplication::processEvents();
            QVERIFY2(note.width() >= made.width() && note.height() >= made.height(), c.name);
            // The width may exceed three quarters of the screen (plus one pixel) only when the
            // size at creation was already larger.
            QVERIFY2(note.width() <= std::max(made.width(), screen.width() * 3 / 4 + 1), c.name);
            QVERIFY2(note.height() <= std::max(made.height(), screen.height() * 3 / 4 + 1), c.name);
            const bool scrolls = edit->verticalScrollBar()->maximum() > 0 || edit->horizontalScrollBar()->maximum() > 0;
            QVERIFY2(scrolls != c.fits, c.name);
            // Holds for all three cases, including the capped long text.
            QVERIFY2(screen.contains(note.frameGeometry()), c.name);
            const QPoint off = note.frameGeometry().center() - owner.frameGeometry().center();
            // Centring within 2 pixels of the owner's middle is checked only for texts that fit.
            if (c.fits)
                QVERIFY2(std::abs(off.x()) <= 2 && std::abs(off.y()) <= 2, qPrintable(QString("%1: %2, %3 from the middle").arg(c.name).arg(off.x()).arg(off.y())));
        }
    }
};

QUILLON_GUI_TEST(NoteAndAboutTest)
#include "NoteAndAboutTest.moc"
