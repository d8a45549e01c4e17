// The three views on the real document: the tabs and right pages for each selection, the start-up
// page switches, the note pane and its bar, and the layouts.

#include "GuiTest.h"

#include "FrameTestSupport.h"
#include "app/doc/ChangeCodes.h"
#include "app/views/NoteBar.h"
#include "app/views/NoteView.h"
#include "app/views/ViewLeft.h"
#include "app/views/ZemView.h"
#include "model/bus/MsgProgress.h"
#include "model/bus/MsgIds.h"
#include "model/log/LogStatus.h"
#include "platform/desktop/TextViewer.h"
#include "support/RecordingUi.h"
#include "support/TempHome.h"
#include "ui/app/DisplayPacer.h"

#include <QDir>
#include <QPlainTextEdit>

#include <algorithm>

using apptest::Window;

namespace {

// Gathers each tab's caption in index order, so that a whole tab bar can be checked against one
// QStringList in a single comparison; a bar with no tabs gives an empty list.
QStringList TabTexts(QTabBar* tabs)
{
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i)
        texts << tabs->tabText(i);
    return texts;
}

// Attaches a new node of the given kind under parent, sets its point's type and URL, then gives it
// a GUID, and returns the pointer that AttachChildNode handed back.
CZemNode* AddPoint(CZemNode* parent, const std::string& name, int kind, int pointType,
    const std::string& url)
{
    auto* node = AttachChildNode(parent, new CZemNode(name, kind));
    node->GetPoint().SetType(pointType);
    node->GetPoint().SetUrl(url);
    node->CreateGuid();
    return node;
}

} // namespace

// Each slot opens its own Window on a home that init has just made fresh, so no slot sees a
// document left by another.
class ViewsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { apptest::FreshHome(); }
    void startUpShowsTheFirstPages();
    void tabsFollowTheSelection();
    void notePaneShowsAndClearsTheRunText();
    void notePaneTakesTheRunsLinesInBatches();
    void noteBarUnderProgress();
    void layouts();
    void namesAreShownWithTheirControlCharactersEscaped();
    void aNameThatLooksLikeMarkupReadsAsItIs();
};

// Right after opening, the left side is on page 5 and the right side is on page 2 with only the
// Transactions tab. The right pages are listed as 2, 3, 4 and then 1.
void ViewsTest::startUpShowsTheFirstPages()
{
    quillon::CRecordingUi ui;
    Window w;
    QVERIFY(w.Open());
    CZemView* right = w.Frame()->GetRightView();
    QCOMPARE(w.Doc()->GetLeftPages().GetCurrentPage()->GetPageId(), 5);
    QCOMPARE(w.Doc()->GetRightPages().GetCurrentPage()->GetPageId(), 2);
    QVERIFY(right->GetTabs()->isVisible());
    QVERIFY(!right->GetPerformedTab()->isVisible());
    QCOMPARE(TabTexts(right->GetTabs()), QStringList{"Transactions"});
    QCOMPARE(TabTexts(w.Frame()->GetLeftView()->GetTab()), QStringList{"Solution"});
    QStringList ids;
    // The ids are collected in the order that GetPages returns them, so the comparison checks the
    // order of the pages as well as which pages there are.
    for (CMFCPageDlg* page : w.Doc()->GetRightPages().GetPages())
        ids << QString::number(page->GetPageId());
    QCOMPARE(ids, (QStringList{"2", "3", "4", "1"}));
}

void ViewsTest::tabsFollowTheSelection()
{
    quillon::CRecordingUi ui;
    Window w;
    QVERIFY(w.Open());
    CZemDoc* doc = w.Doc();
    CZemView* view = w.Frame()->GetRightView();
    CZemNode* job = static_cast<CZemNode*>(doc->GetRoot()->FindByName("Job"));
    CZemNode* folderSource = static_cast<CZemNode*>(doc->GetRoot()->FindByName("FromGraphics"));
    CZemNode* folderDestination = static_cast<CZemNode*>(folderSource->GetChildren().GetHead());
    CZemNode* ftpDestination = AddPoint(folderSource, "Site", CObjNode::kDestination,
        CTansPoint::kFtpSite, "ftp://127.0.0.1/up");
    CZemNode* otherFtp = AddPoint(folderSource, "Other", CObjNode::kDestination,
        CTansPoint::kFtpSite, "ftp://127.0.0.2/up");
    CZemNode* email = AddPoint(folderSource, "Mail", CObjNode::kDestination, CTansPoint::kEmail, "x");
    // Each row either makes a tab current (tab >= 0) or selects its node. It then checks the tabs,
    // the current right page and what pages 3 and 4 have browsed so far.
    struct Step {
        const char* name;
        CZemNode* node;
        int tab; // the tab made current before the selection, -1 none
        QStringList tabs;
        int page;
        // browsed3 and browsed4 hold each page's whole list after the step, not only what the step
        // added, so entries stay from one row to the next.
        std::vector<std::string> browsed3;
        std::vector<std::string> browsed4;
    };
    // A folder point's browse entry is "folder " plus its point location; both adds the
    // destination's entry after the source's, which is what page 4 holds once the folder
    // destination is selected.
    const std::string folder = "folder " + folderSource->GetPointLocation();
    const std::vector<std::string> both = {folder, "folder " + folderDestination->GetPointLocation()};
    // The rows depend on the rows before them. Row four makes tab 1 current while the folder
    // source is still selected, so page 4 becomes current and browses the source. Row five keeps
    // page 4 because the Folder tab stays, and it adds the destination's entry.
    const Step steps[] = {
        {"none", nullptr, -1, {"Transactions"}, 2, {}, {}},
        {"solution", doc->GetRoot(), -1, {"Transactions"}, 2, {}, {}},
        {"folder source", folderSource, -1, {"Transactions", "Folder"}, 2, {}, {}},
        {"folder page shows the source", folderSource, 1, {"Transactions", "Folder"}, 4, {}, {folder}},
        {"folder destination on the folder tab", folderDestination, -1, {"Transactions", "Folder"}, 4,
            {}, both},
        {"FTP destination replaces Folder", ftpDestination, -1, {"Transactions", "Ftp Site"}, 2, {},
            both},
        {"FTP page", ftpDestination, 1, {"Transactions", "Ftp Site"}, 3, {"ftp 127.0.0.1"}, both},
        {"another FTP node only feeds the page", otherFtp, -1, {"Transactions", "Ftp Site"}, 3,
            {"ftp 127.0.0.1", "ftp 127.0.0.2"}, both},
        {"e-mail point", email, -1, {"Transactions"}, 2, {"ftp 127.0.0.1", "ftp 127.0.0.2"}, both},
        {"task", job, -1, {"Transactions"}, 2, {"ftp 127.0.0.1", "ftp 127.0.0.2"}, both},
    };
    for (const Step& step : steps) {
        // A tab change goes through the tab bar, as a click would; every other row goes through
        // the document's selection.
        if (step.tab >= 0)
            view->GetTabs()->setCurrentIndex(step.tab);
        else
            doc->SelectNode(step.node);
        QVERIFY2(TabTexts(view->GetTabs()) == step.tabs, step.name);
        QVERIFY2(doc->GetRightPages().GetCurrentPage()->GetPageId() == step.page, step.name);
        QVERIFY2(w.pages[4]->browsed == step.browsed4, step.name);
        QVERIFY2(w.pages[3]->browsed == step.browsed3, step.name);
        // The name label must equal GetSelectedName on every row, including the row that selects
        // nothing.
        QVERIFY2(view->GetNameLabel()->text().toStdString() == doc->GetSelectedName(), step.name);
    }
}

void ViewsTest::notePaneShowsAndClearsTheRunText()
{
    quillon::CRecordingUi ui;
    std::vector<std::string> viewed;
    // The viewer launcher is replaced so that no real viewer opens; it records each path and
    // reports success. It is reset to null at the end so later slots do not inherit it.
    quillon::SetViewerLauncher([&](const std::string& path) {
        viewed.push_back(path);
        return true;
    });
    Window w;
    QVERIFY(w.Open());
    CZemDoc* doc = w.Doc();
    CNoteView* note = w.Frame()->GetNoteView();
    doc->SetRunText("first\r\n");
    // Each change to the run text is followed by a kChangeNoteTexts notification, and the pane is
    // checked only after that notification. CR LF in the run text shows as LF in the pane.
    doc->NotifyAll(nullptr, kChangeNoteTexts);
    QCOMPARE(note->GetEdit()->toPlainText(), QString("first\n"));
    doc->AppendRunText("second\r\n");
    doc->NotifyAll(nullptr, kChangeNoteTexts);
    QCOMPARE(note->GetEdit()->toPlainText(), QString("first\nsecond\n"));
    // Typed text goes at the next refresh.
    note->GetEdit()->appendPlainText("typed");
    doc->AppendRunText("third\r\n");
    doc->NotifyAll(nullptr, kChangeNoteTexts);
    QCOMPARE(note->GetEdit()->toPlainText(), QString("first\nsecond\nthird\n"));
    QVERIFY(note->RunCommand(1022));
    QCOMPARE(viewed.size(), size_t(1));
    QVERIFY(viewed[0].find("Info.txt") != std::string::npos);
    // The file opened by command 1022 holds each run line with a space before its line end.
    QCOMPARE(ReadTextFile(viewed[0]), std::string("first \nsecond \nthird \n"));
    // The log is cleared so that only the codes sent by the clear button (1023) are counted, here
    // a single 5 to page2.
    w.log.clear();
    note->GetNoteBar()->Button(1023)->click();
    QCOMPARE(doc->m_strT5, std::string());
    QCOMPARE(note->GetEdit()->toPlainText(), QString());
    QCOMPARE(apptest::CodesOf(w.log, "page2"), std::vector<int>{5});
    quillon::SetViewerLauncher(nullptr);
}

void ViewsTest::notePaneTakesTheRunsLinesInBatches()
{
    // A paced run's lines reach the box many at a time. However they are batched, the box holds
    // each line once, in order, as the whole run text set at once shows it: a long line, lines of
    // characters of several bytes, a lone CR and an empty message included.
    std::vector<std::string> texts;
    // All 1000 lines share one shape, the file index followed by a path of several-byte
    // characters, so that every line is distinct and long.
    for (int i = 0; i < 1000; ++i) {
        std::string text = "f" + std::to_string(i) + ".bin /data/";
        for (int j = 0; j < 20; ++j)
            text += "\xe4\xb8\xad\xe6\x96\x87"; // two characters of three bytes each
        texts.push_back(text + "/\xc3\xa9t\xc3\xa9");
    }
    // With 37 lines a batch, the three odd lines fall in different batches: 100 in 74..110, 150 in
    // 148..184 and 200 in 185..221.
    texts[100] = std::string(70000, 'x');
    texts[150] = "half\rline";
    texts[200].clear();
    const struct {
        const char* name;
        size_t perBatch;
    } cases[] = {{"line by line", 1}, {"a few lines at a time", 37}, {"all at once", texts.size()}};
    for (const auto& c : cases) {
        quillon::CRecordingUi ui;
        Window w;
        QVERIFY(w.Open());
        CZemDoc* doc = w.Doc();
        QPlainTextEdit* box = w.Frame()->GetNoteView()->GetEdit();
        doc->SetRunText(std::string());
        doc->NotifyAll(nullptr, kChangeNoteTexts);
        QPlainTextEdit whole;
        // Each reported line must add exactly one newline to the run text. The reference is a
        // second QPlainTextEdit given the whole run text with CR LF made LF, so that the box is
        // compared with how the same widget lays out that text, block count first.
        const auto same = [&](size_t sent) {
            const QString at = QString("%1, %2 lines sent").arg(c.name).arg(sent);
            QVERIFY2(std::count(doc->m_strT5.begin(), doc->m_strT5.end(), '\n') == std::ptrdiff_t(sent),
                qPrintable(at));
            whole.setPlainText(QString::fromStdString(doc->m_strT5).replace("\r\n", "\n"));
            QVERIFY2(box->blockCount() == whole.blockCount(), qPrintable(at));
            QVERIFY2(box->toPlainText() == whole.toPlainText(), qPrintable(at));
        };
        {
            // The pacing run lasts only for this block, and ShowAll pushes what is pending to the
            // display after each batch. The final check below runs after the paced run has ended.
            quillon::CDisplayPacer::CRun paced;
            for (size_t first = 0; first < texts.size(); first += c.perBatch) {
                const size_t last = std::min(first + c.perBatch, texts.size());
                for (size_t i = first; i < last; ++i)
                    CLogStatus().Report(CLogStatus::kStatus, "Sys", "Note", texts[i], 0);
                quillon::CDisplayPacer::Instance().ShowAll();
                // Line by line, only every hundredth line is checked (ten checks instead of 1000);
                // the batched cases are checked after every batch.
                if (c.perBatch > 1 || last % 100 == 0)
                    same(last);
            }
        }
        same(texts.size());
        // The box is a log: an undo takes none of the run's lines out of it.
        box->undo();
        QVERIFY2(box->toPlainText() == whole.toPlainText(), c.name);
    }
}

// Outside progress mode, buttons 1022 and 1023 show while 1025 and the progress text are hidden;
// PROGRESS_SHOW swaps them. Each CMsgProgress is built and destroyed inside its own braces, and
// the checks after it expect the bar to have reacted by then.
void ViewsTest::noteBarUnderProgress()
{
    quillon::CRecordingUi ui;
    Window w;
    QVERIFY(w.Open());
    CNoteBar* bar = w.Frame()->GetNoteView()->GetNoteBar();
    auto shown = [&](int id) { return bar->Button(id)->isVisible(); };
    QVERIFY(!bar->IsProgressMode());
    QVERIFY(shown(1022) && shown(1023) && !shown(1025) && !bar->GetProgressText()->isVisible());
    { CMsgProgress show(1, PROGRESS_BAR_RUN, PROGRESS_SHOW, 0); }
    QVERIFY(bar->IsProgressMode());
    QVERIFY(!shown(1022) && !shown(1023) && shown(1025) && bar->GetProgressText()->isVisible());
    QVERIFY(bar->GetProgressBar()->isVisible());
    { CMsgProgress text(std::string("a\r\nb")); }
    // The line break is dropped from the progress text: "a\r\nb" shows as "ab".
    QCOMPARE(bar->GetProgressText()->m_strText, QString("ab"));
    QCOMPARE(bar->GetProgressText()->m_crText, QColor(255, 255, 0));
    QCOMPARE(bar->GetProgressText()->m_crBack, QColor(128, 128, 128));
    { CMsgProgress range(0, PROGRESS_BAR_RUN, PROGRESS_RANGE, 10); }
    { CMsgProgress position(4, PROGRESS_BAR_RUN, PROGRESS_POSITION, 0); }
    QCOMPARE(bar->GetProgressBar()->maximum(), 10);
    QCOMPARE(bar->GetProgressBar()->value(), 4);
    QCOMPARE(bar->GetProgressBar()->height(), 6);
    // Blinking: hidden for 3 ticks, shown for 5.
    bar->SetProgressText("x", Qt::black, Qt::white, true);
    // Sixteen ticks after blinking is turned on give 4 shown, 3 hidden, 5 shown, 3 hidden and 1
    // shown, since the first ticks still show.
    std::string pattern;
    for (int tick = 0; tick < 16; ++tick) {
        bar->OnTimer();
        pattern += shown(1025) ? 'S' : 'h';
    }
    QCOMPARE(pattern, std::string("SSSShhhSSSSShhhS"));
    // With blinking off and button 1025 forced visible, the next check proves that PROGRESS_HIDE
    // hides it itself.
    bar->SetProgressText("x", Qt::black, Qt::white, false);
    bar->Button(1025)->show();
    { CMsgProgress hide(0, PROGRESS_BAR_RUN, PROGRESS_HIDE, 0); }
    QVERIFY(!bar->IsProgressMode());
    QVERIFY(shown(1022) && shown(1023) && !shown(1025));
    QVERIFY(!bar->GetProgressBar()->isVisible());
    // Enter and Esc change nothing.
    QTest::keyClick(bar, Qt::Key_Return);
    QTest::keyClick(bar, Qt::Key_Escape);
    QVERIFY(w.Frame()->isVisible());
    QVERIFY(!bar->IsProgressMode());
    // The captions at x = 4, the values at x = 75, in their bands.
    bar->m_strCaption1 = "IIII";
    bar->m_strValue1 = "IIII";
    bar->update();
    const QImage image = bar->grab().toImage();
    // Scans the half-open rectangle [x0,x1) × [y0,y1) for any pixel that differs from the first
    // system colour, the bar's face.
    auto inkIn = [&](int x0, int x1, int y0, int y1) {
        const QColor face = CNoteBar::SystemColours()[0];
        for (int x = x0; x < x1; ++x)
            for (int y = y0; y < y1; ++y)
                if (image.pixelColor(x, y) != face)
                    return true;
        return false;
    };
    QVERIFY(inkIn(4, 30, 1, 18));
    QVERIFY(!inkIn(1, 4, 1, 18));
    QVERIFY(inkIn(75, 100, 1, 18));
    QVERIFY(!inkIn(55, 74, 1, 18));
}

// Two window sizes are checked, so each geometry below must follow the views' sizes, not fixed
// numbers.
void ViewsTest::layouts()
{
    quillon::CRecordingUi ui;
    Window w;
    QVERIFY(w.Open());
    for (QSize size : {QSize(900, 640), QSize(1200, 800)}) {
        w.Frame()->resize(size);
        // Events are processed so that the resize's layout has happened before any geometry is
        // read.
        QCoreApplication::processEvents();
        CViewLeft* left = w.Frame()->GetLeftView();
        const int lh = left->height();
        // The left tab is 20 px high and ends 8 px above the view's bottom; page 5 runs from y = 4
        // to lh - 33, which leaves 5 px above the tab.
        QCOMPARE(left->GetTab()->geometry().top(), lh - 28);
        QCOMPARE(left->GetTab()->geometry().bottom() + 1, lh - 8);
        QCOMPARE(w.pages[5]->geometry(), QRect(1, 4, left->width() - 2, lh - 37));
        CZemView* right = w.Frame()->GetRightView();
        // The name label sits at y = 2 and the tabs at 26, both 24 high; page 2 starts at 50 and
        // its height, height - 52, ends it 2 px above the bottom.
        QCOMPARE(right->GetNameLabel()->geometry(), QRect(2, 2, right->width() - 4, 24));
        QCOMPARE(right->GetTabs()->geometry(), QRect(2, 26, right->width() - 4, 24));
        QCOMPARE(w.pages[2]->geometry(), QRect(2, 50, right->width() - 4, right->height() - 52));
        CNoteView* note = w.Frame()->GetNoteView();
        // The note bar takes the top 36 px, and the edit starts just below it.
        QCOMPARE(note->GetNoteBar()->geometry(), QRect(0, 0, note->width(), 36));
        QCOMPARE(note->GetEdit()->geometry().top(), 36);
        QCOMPARE(note->GetEdit()->font().pointSize(), 10);
    }
}

void ViewsTest::namesAreShownWithTheirControlCharactersEscaped()
{
    // A source named after a folder whose name holds a line break, and a destination after one
    // with a terminal's escape: the name over the pages and the note bar's content show them as
    // the log writes them, one line each.
    quillon::CRecordingUi ui;
    Window w;
    QVERIFY(w.Open());
    CZemDoc* doc = w.Doc();
    CZemView* view = w.Frame()->GetRightView();
    CNoteBar* bar = w.Frame()->GetNoteView()->GetNoteBar();
    CZemNode* job = static_cast<CZemNode*>(doc->GetRoot()->FindByName("Job"));
    // Both folder points lie under the home folder, so the expected content is built from the same
    // home path.
    const std::string home = QDir::homePath().toStdString();
    CZemNode* source = AddPoint(job, "line\nbreak", CObjNode::kSource, CTansPoint::kFolder, home + "/line\nbreak/");
    CZemNode* destination =
        AddPoint(source, "esc\x1b[31mred", CObjNode::kDestination, CTansPoint::kFolder, home + "/esc\x1b[31mred/");
    // Selecting the job first gives a plain name to start from, so each case's label change comes
    // from its own selection.
    doc->SelectNode(job);
    QCOMPARE(view->GetNameLabel()->text(), QString("Job"));
    const struct {
        CZemNode* node;
        QString name;
        QString content;
    } cases[] = {
        {source, "line\\nbreak", QString::fromStdString(home) + "/line\\nbreak/"},
        {destination, "esc\\x1b[31mred", QString::fromStdString(home) + "/esc\\x1b[31mred/"},
    };
    for (const auto& c : cases) {
        doc->SelectNode(c.node);
        QCOMPARE(view->GetNameLabel()->text(), c.name);
        QCOMPARE(bar->m_strValue2, c.content);
    }
    // Only what is shown is escaped: GetSelectedName still returns the raw name with its escape
    // byte.
    QCOMPARE(doc->GetSelectedName(), std::string("esc\x1b[31mred"));
}

void ViewsTest::aNameThatLooksLikeMarkupReadsAsItIs()
{
    // A source named after a folder whose name looks like mark-up: the name over the pages reads
    // as the name, not as bold text with an entity.
    quillon::CRecordingUi ui;
    Window w;
    QVERIFY(w.Open());
    CZemDoc* doc = w.Doc();
    CZemNode* job = static_cast<CZemNode*>(doc->GetRoot()->FindByName("Job"));
    // The same raw text serves as the node's name and as the last part of its folder path.
    const std::string name = "<b>x&amp;y";
    CZemNode* source = AddPoint(job, name, CObjNode::kSource, CTansPoint::kFolder,
        QDir::homePath().toStdString() + "/" + name + "/");
    doc->SelectNode(source);
    // The label's text must read back as the raw string, not as rendered rich text.
    QCOMPARE(quillon::test::ReadText(w.Frame()->GetRightView()->GetNameLabel()), QString::fromStdString(name));
}

// The class declares Q_OBJECT inside this .cpp file, so the moc output included after this line is
// what gives its slots their meta-object.
QUILLON_GUI_TEST(ViewsTest)
#include "ViewsTest.moc"
