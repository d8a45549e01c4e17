// The page sets of the views on real widgets: placing, showing, broadcasting and routing, Esc in a
// page, either end going first, and the drop adapter under synthetic drag events.

#include "GuiTest.h"

#include "AppTestSupport.h"
#include "app/pages/FrmDefault.h"
#include "app/pages/MFCPageCtrl.h"
#include "app/pages/PageLocks.h"
#include "support/RecordingUi.h"

#include <QDialog>
#include <QDragEnterEvent>
#include <QMimeData>

#include <memory>

using apptest::CRecordingPage;
using apptest::HeardLog;

namespace {

// A page that records its drop operations.
class CDropRecorder : public CFrmRoot {
public:
    // The page registers its own drop target, so drag events sent to the widget reach the
    // overrides below.
    CDropRecorder() : CFrmRoot(901, nullptr, "Drop", nullptr) { m_dropTarget.Register(this); }
    struct Call {
        std::string op;
        // Holds the key state for enter and over, the default effect for dropex, and the effect
        // for drop.
        int keyOrEffect;
        QPoint point;
    };
    std::vector<Call> calls;
    int enterAnswer = DROPEFFECT_COPY;
    int overAnswer = DROPEFFECT_MOVE;
    // -1 from OnDropEx makes the adapter go on to OnDrop; any other value decides the drop by
    // itself.
    int dropExAnswer = -1;
    bool dropAnswer = true;

    int OnDragEnter(const QMimeData*, int keyState, QPoint point) override
    {
        calls.push_back({"enter", keyState, point});
        return enterAnswer;
    }
    int OnDragOver(const QMimeData*, int keyState, QPoint point) override
    {
        calls.push_back({"over", keyState, point});
        return overAnswer;
    }
    void OnDragLeave() override { calls.push_back({"leave", 0, QPoint()}); }
    int OnDropEx(const QMimeData*, int defaultEffect, int, QPoint point) override
    {
        calls.push_back({"dropex", defaultEffect, point});
        return dropExAnswer;
    }
    bool OnDrop(const QMimeData*, int effect, QPoint point) override
    {
        calls.push_back({"drop", effect, point});
        return dropAnswer;
    }
};

// A page whose window cannot be made.
class CFailingPage : public CMFCPageDlg {
public:
    // Because OnInitDialog fails, adding this page leaves it without a window.
    CFailingPage() : CMFCPageDlg(902, nullptr, "Failing") {}

protected:
    bool OnInitDialog() override { return false; }
};

} // namespace

class PageFrameworkTest : public QObject {
    Q_OBJECT

private slots:
    void placingFollowsStretchAndAlignment();
    void firstShowPaintsAndSwitchingShrinksThePrevious();
    void unknownIdLeavesNoPageCurrent();
    void failedWindowIsNotShown();
    void broadcastReachesEveryPageInOrder();
    void routingTakesTheFirstPageThatHandles();
    void escapeInAPageClosesNothing();
    void viewEndedFirst();
    void setEndedFirst();
    void copyMakesDefaultPages();
    void redrawLockRestores();
    void dropGoesToThePageOperations();
    void defaultPageIsTemplate141();
};

// Alignment 0 is left or top, 1 is centre and 2 is right or bottom. The page keeps its size unless
// it stretches.
void PageFrameworkTest::placingFollowsStretchAndAlignment()
{
    struct Case {
        const char* name;
        int horz, vert, stretch;
        QSize size;
        QRect area; // l, t, r, b given as a QRect of the area
        QRect expected;
    };
    // Centring 40 x 30 in this area gives (200 - 40) / 2 = 80 and (100 - 30) / 2 = 35. An odd 41 x
    // 31 gives 79.5 and 34.5, which round down to 89, 54. A page larger than the area sits at the
    // top-left with no negative offset.
    const QRect area(10, 20, 200, 100); // right 210, bottom 120
    const Case cases[] = {
        {"left top", 0, 0, 0, {40, 30}, area, {10, 20, 40, 30}},
        {"centre", 1, 1, 0, {40, 30}, area, {10 + 80, 20 + 35, 40, 30}},
        {"right bottom", 2, 2, 0, {40, 30}, area, {210 - 40, 120 - 30, 40, 30}},
        {"left bottom", 0, 2, 0, {40, 30}, area, {10, 90, 40, 30}},
        {"right top", 2, 0, 0, {40, 30}, area, {170, 20, 40, 30}},
        {"centre odd", 1, 1, 0, {41, 31}, area, {89, 54, 41, 31}},
        {"stretch", 1, 1, 1, {40, 30}, area, area},
        {"larger than the area", 1, 1, 0, {300, 150}, area, {10, 20, 300, 150}},
    };
    // Each case builds its own view and set, so no placement carries over to the next case.
    for (const Case& c : cases) {
        QWidget view;
        view.resize(400, 300);
        CMFCPageCtrl set;
        // The set takes the raw page; setEndedFirst shows that the set deletes its pages when it
        // ends.
        auto* page = new CMFCPageDlg(900, nullptr, "Page");
        page->m_nHorzAlign = c.horz;
        page->m_nVertAlign = c.vert;
        page->m_nStretch = c.stretch;
        set.AddPage(1, page, &view);
        page->resize(c.size);
        // PlacePage takes left, top, right and bottom, so the right and bottom edges are the left
        // and top plus the width and height.
        set.PlacePage(page, c.area.left(), c.area.top(), c.area.left() + c.area.width(),
            c.area.top() + c.area.height());
        QVERIFY2(page->geometry() == c.expected, c.name);
        QVERIFY2(page->GetPlacedRect() == c.expected, c.name);
    }
    // An unchanged rectangle does not move the page.
    QWidget view;
    CMFCPageCtrl set;
    auto* page = new CMFCPageDlg(900, nullptr, "Page");
    set.AddPage(1, page, &view);
    page->resize(40, 30);
    // Placing the same rectangle a second time does nothing, so the manual move to (1, 1)
    // survives.
    set.PlacePage(page, 0, 0, 100, 100);
    page->move(1, 1);
    set.PlacePage(page, 0, 0, 100, 100);
    QCOMPARE(page->pos(), QPoint(1, 1));
}

// The first show activates and paints the page. Switching to another page leaves the previous one
// visible but shrunk to nothing. Showing a page again puts it back at its placed rectangle.
void PageFrameworkTest::firstShowPaintsAndSwitchingShrinksThePrevious()
{
    quillon::CRecordingUi ui;
    HeardLog log;
    QWidget view;
    view.resize(200, 150);
    view.setAutoFillBackground(true);
    CMFCPageCtrl set;
    auto* red = new CRecordingPage(log, "red", nullptr, Qt::red);
    auto* blue = new CRecordingPage(log, "blue", nullptr, Qt::blue);
    // Stretched pages fill the view, so the centre pixel shows the current page's colour.
    red->m_nStretch = blue->m_nStretch = 1;
    set.AddPage(2, red, &view);
    set.AddPage(3, blue, &view);
    // Adding a page makes its window but keeps it hidden and inactive.
    QVERIFY(red->HasWindow() && !red->isVisible() && !red->IsActive());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    QVERIFY(set.ShowPage(2));
    QCOMPARE(set.GetCurrentPage(), red);
    set.PlacePage(red, 0, 0, 200, 150);
    // Redrawing is on again after the show and the placement, so the grab sees the page's colour.
    QVERIFY(red->updatesEnabled());
    QCOMPARE(view.grab().toImage().pixelColor(100, 75), QColor(Qt::red));
    QCOMPARE(red->activations, 1);
    QVERIFY(red->IsActive());
    // No wait cursor is left on after the show.
    QVERIFY(ui.waitCursorDepth == 0);

    QVERIFY(set.ShowPage(3));
    set.PlacePage(blue, 0, 0, 200, 150);
    QVERIFY(!red->IsActive());
    QVERIFY(red->isVisible());
    // The previous page stays visible at 0 x 0 instead of being hidden.
    QCOMPARE(red->size(), QSize(0, 0));
    QCOMPARE(view.grab().toImage().pixelColor(100, 75), QColor(Qt::blue));

    // The current page again: moved to its placed rectangle and activated once more.
    blue->move(5, 5);
    // Showing the current page again moves it back and activates it a second time.
    QVERIFY(set.ShowPage(3));
    QCOMPARE(blue->geometry(), QRect(0, 0, 200, 150));
    QCOMPARE(blue->activations, 2);

    // Back to the first page: it comes back at its placed rectangle.
    QVERIFY(set.ShowPage(2));
    QCOMPARE(red->geometry(), QRect(0, 0, 200, 150));
    QCOMPARE(view.grab().toImage().pixelColor(100, 75), QColor(Qt::red));
}

void PageFrameworkTest::unknownIdLeavesNoPageCurrent()
{
    HeardLog log;
    QWidget view;
    CMFCPageCtrl set;
    auto* page = new CRecordingPage(log, "page");
    set.AddPage(2, page, &view);
    QVERIFY(set.ShowPage(2));
    // An unknown id fails and leaves no page current, deactivating the one that was.
    QVERIFY(!set.ShowPage(7));
    QCOMPARE(set.GetCurrentPage(), nullptr);
    QVERIFY(!page->IsActive());
    QCOMPARE(set.FindPage(7), nullptr);
    QCOMPARE(set.FindPage(2), page);
}

void PageFrameworkTest::failedWindowIsNotShown()
{
    QWidget view;
    CMFCPageCtrl set;
    auto* page = new CFailingPage();
    set.AddPage(4, page, &view);
    // A failed init leaves the page without a window, so it can be neither shown nor placed.
    QVERIFY(!page->HasWindow());
    QVERIFY(!set.ShowPage(4));
    QCOMPARE(set.GetCurrentPage(), nullptr);
    // The failed show leaves the view's redrawing on.
    QVERIFY(view.updatesEnabled());
    // Placing a page without a window does nothing.
    set.PlacePage(page, 0, 0, 10, 10);
    QVERIFY(page->GetPlacedRect().isNull());
}

// A broadcast reaches every page in the order they were added, including a page added without a
// view.
void PageFrameworkTest::broadcastReachesEveryPageInOrder()
{
    HeardLog log;
    QWidget view;
    CMFCPageCtrl set;
    set.AddPage(2, new CRecordingPage(log, "a"), &view);
    auto* failing = new CRecordingPage(log, "b");
    set.AddPage(3, failing, &view);
    set.AddPage(4, new CRecordingPage(log, "c"), nullptr);
    CObj node;
    set.Broadcast(8, &node);
    QCOMPARE(log.size(), size_t(3));
    QCOMPARE(log[0], (apptest::Heard{"a", 8, &node}));
    QCOMPARE(log[1], (apptest::Heard{"b", 8, &node}));
    QCOMPARE(log[2], (apptest::Heard{"c", 8, &node}));
}

// Commands go to the pages in the order they were added, not to the current page first, and stop
// at the first page that handles them. An id no page handles returns false.
void PageFrameworkTest::routingTakesTheFirstPageThatHandles()
{
    HeardLog log;
    QWidget view;
    CMFCPageCtrl set;
    auto* first = new CRecordingPage(log, "first");
    auto* second = new CRecordingPage(log, "second");
    auto* third = new CRecordingPage(log, "third");
    std::vector<std::string> ran;
    second->AddCommand(100, [&] { ran.push_back("second"); });
    third->AddCommand(100, [&] { ran.push_back("third"); });
    set.AddPage(1, first, &view);
    set.AddPage(2, second, &view);
    set.AddPage(3, third, &view);
    QVERIFY(set.ShowPage(3));
    // The second page is not current and still takes the command first.
    QVERIFY(set.RouteCommand(100));
    QCOMPARE(ran, (std::vector<std::string>{"second"}));
    QVERIFY(!set.RouteCommand(101));
}

// Esc pressed in a page must close neither a plain view nor a dialog. A QDialog would reject on
// Esc, so a rejected signal here means the key got through.
void PageFrameworkTest::escapeInAPageClosesNothing()
{
    HeardLog log;
    {
        QWidget view;
        CMFCPageCtrl set;
        auto* page = new CRecordingPage(log, "page");
        set.AddPage(1, page, &view);
        view.show();
        set.ShowPage(1);
        QTest::keyClick(page, Qt::Key_Escape);
        QVERIFY(view.isVisible());
        QVERIFY(page->isVisible());
    }
    QDialog dialog;
    CMFCPageCtrl set;
    auto* page = new CRecordingPage(log, "page");
    set.AddPage(1, page, &dialog);
    set.PlacePage(page, 0, 0, 100, 100);
    bool rejected = false;
    connect(&dialog, &QDialog::rejected, [&] { rejected = true; });
    dialog.show();
    set.ShowPage(1);
    page->setFocus();
    QTest::keyClick(page, Qt::Key_Escape);
    QVERIFY(!rejected);
    QVERIFY(dialog.isVisible());
}

// Deleting the view deletes its child pages with it. The set must notice, empty itself, and then
// treat broadcast, route and show as calls on an empty set.
void PageFrameworkTest::viewEndedFirst()
{
    HeardLog log;
    CMFCPageCtrl set;
    auto view = std::make_unique<QWidget>();
    set.AddPage(1, new CRecordingPage(log, "a"), view.get());
    set.AddPage(2, new CRecordingPage(log, "b"), view.get());
    set.ShowPage(2);
    view.reset();
    // The set forgets the current page as soon as the view has gone.
    QCOMPARE(set.GetCurrentPage(), nullptr);
    QVERIFY(set.GetPages().empty());
    set.Broadcast(4, nullptr);
    QVERIFY(!set.RouteCommand(100));
    QVERIFY(!set.ShowPage(1));
    QVERIFY(log.empty());
    // The set's end deletes nothing twice (the sanitizer build would see it).
}

// When the set ends first it deletes its pages, which the guarded pointer shows as null, and the
// view keeps no page child.
void PageFrameworkTest::setEndedFirst()
{
    HeardLog log;
    QWidget view;
    QPointer<CRecordingPage> page;
    {
        CMFCPageCtrl set;
        page = new CRecordingPage(log, "a");
        set.AddPage(1, page, &view);
        set.ShowPage(1);
    }
    QVERIFY(page.isNull());
    QVERIFY(view.findChildren<CMFCPageDlg*>().isEmpty());
}

// A copy keeps the set's name and page count, but each page is a fresh default page: template 0,
// title "Page" and no parent.
void PageFrameworkTest::copyMakesDefaultPages()
{
    HeardLog log;
    QWidget view;
    CMFCPageCtrl set;
    set.SetName("Right");
    set.AddPage(2, new CRecordingPage(log, "a"), &view);
    set.AddPage(3, new CRecordingPage(log, "b"), &view);
    CMFCPageCtrl copy(set);
    QCOMPARE(copy.GetName(), std::string("Right"));
    QCOMPARE(copy.GetPages().size(), size_t(2));
    for (CMFCPageDlg* page : copy.GetPages()) {
        QCOMPARE(page->GetTemplateId(), 0);
        QCOMPARE(page->GetTitle(), QString("Page"));
        QCOMPARE(page->parentWidget(), nullptr);
    }
}

// The redraw lock restores the state it found instead of simply enabling redraws, and it accepts a
// null widget. The lock guard locks a page only while it is in scope.
void PageFrameworkTest::redrawLockRestores()
{
    QWidget widget;
    {
        CRedrawLock lock(&widget);
        QVERIFY(!widget.updatesEnabled());
    }
    QVERIFY(widget.updatesEnabled());
    widget.setUpdatesEnabled(false);
    {
        CRedrawLock lock(&widget);
    }
    QVERIFY(!widget.updatesEnabled());
    CRedrawLock none(nullptr);

    HeardLog log;
    CRecordingPage page(log, "page");
    {
        CFrmLockGuard guard(&page);
        QVERIFY(page.IsLocked());
    }
    QVERIFY(!page.IsLocked());
}

// Each case sends enter, move and drop events and checks the sequence of calls. Ctrl with the left
// button reaches OnDragEnter as MK_LBUTTON | MK_CONTROL, whose answer COPY becomes Qt::CopyAction.
// OnDrop is called only when OnDropEx answers -1.
void PageFrameworkTest::dropGoesToThePageOperations()
{
    struct Case {
        const char* name;
        int dropExAnswer;
        bool dropAnswer;
        std::vector<std::string> ops;
        Qt::DropAction action;
    };
    const Case cases[] = {
        {"OnDropEx decides", DROPEFFECT_COPY, true, {"enter", "over", "dropex"}, Qt::CopyAction},
        {"OnDropEx refuses", DROPEFFECT_NONE, true, {"enter", "over", "dropex"}, Qt::IgnoreAction},
        {"-1 asks OnDrop", -1, true, {"enter", "over", "dropex", "drop"}, Qt::MoveAction},
        {"OnDrop refuses", -1, false, {"enter", "over", "dropex", "drop"}, Qt::IgnoreAction},
    };
    for (const Case& c : cases) {
        CDropRecorder page;
        page.resize(100, 100);
        page.dropExAnswer = c.dropExAnswer;
        page.dropAnswer = c.dropAnswer;
        QMimeData data;
        data.setData("MFCDragItem", "x");
        const Qt::DropActions possible = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(QPoint(5, 6), possible, &data, Qt::LeftButton, Qt::ControlModifier);
        QCoreApplication::sendEvent(&page, &enter);
        QVERIFY2(enter.isAccepted(), c.name);
        QCOMPARE(enter.dropAction(), Qt::CopyAction);
        QDragMoveEvent move(QPoint(7, 8), possible, &data, Qt::LeftButton, Qt::ShiftModifier);
        QCoreApplication::sendEvent(&page, &move);
        // OnDragOver's MOVE answer becomes the move event's action, and it is also the default
        // effect the drop passes on.
        QCOMPARE(move.dropAction(), Qt::MoveAction);
        QDropEvent drop(QPointF(9, 10), possible, &data, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&page, &drop);
        std::vector<std::string> ops;
        for (const auto& call : page.calls)
            ops.push_back(call.op);
        QVERIFY2(ops == c.ops, c.name);
        // The drop event's own buttons and modifiers are not recorded; only the enter and over
        // calls carry a key state.
        QCOMPARE(page.calls[0].keyOrEffect, MK_LBUTTON | MK_CONTROL);
        QCOMPARE(page.calls[0].point, QPoint(5, 6));
        QCOMPARE(page.calls[1].keyOrEffect, MK_LBUTTON | MK_SHIFT);
        QCOMPARE(page.calls[1].point, QPoint(7, 8));
        // The default effect is the one OnDragOver answered last.
        QCOMPARE(page.calls[2].keyOrEffect, DROPEFFECT_MOVE);
        QCOMPARE(page.calls[2].point, QPoint(9, 10));
        if (c.ops.size() == 4)
            QCOMPARE(page.calls[3].keyOrEffect, DROPEFFECT_MOVE);
        // A refusal, whether NONE from OnDropEx or false from OnDrop, leaves the drop unaccepted.
        QVERIFY2(drop.isAccepted() == (c.action != Qt::IgnoreAction), c.name);
        if (c.action != Qt::IgnoreAction)
            QCOMPARE(drop.dropAction(), c.action);
    }
    // Leaving the page.
    CDropRecorder page;
    QDragLeaveEvent leave;
    // Qt hands a leave only to the widget its own drag entered, so the event goes to the filter.
    QVERIFY(page.GetDropTarget().eventFilter(&page, &leave));
    QCOMPARE(page.calls.size(), size_t(1));
    QCOMPARE(page.calls[0].op, std::string("leave"));
    // The defaults of the interface.
    CDropPage plain;
    // A plain drop page is its own drop page, refuses every effect and does not accept drops.
    QCOMPARE(plain.GetDropPage(), &plain);
    QCOMPARE(plain.OnDragEnter(nullptr, 0, QPoint()), DROPEFFECT_NONE);
    QCOMPARE(plain.OnDragOver(nullptr, 0, QPoint()), DROPEFFECT_NONE);
    QCOMPARE(plain.OnDropEx(nullptr, 0, 0, QPoint()), DROPEFFECT_NONE);
    QCOMPARE(plain.OnDragScroll(0, QPoint()), DROPEFFECT_NONE);
    QVERIFY(!plain.OnDrop(nullptr, 0, QPoint()));
}

// The default page uses template 141, is centred without stretch, and starts inactive with no
// placed rectangle.
void PageFrameworkTest::defaultPageIsTemplate141()
{
    CFrmDefault page;
    QCOMPARE(page.GetTemplateId(), 141);
    QCOMPARE(page.GetTitle(), QString("Page"));
    QCOMPARE(page.m_nHorzAlign, 1);
    QCOMPARE(page.m_nVertAlign, 1);
    QCOMPARE(page.m_nStretch, 0);
    QVERIFY(!page.IsActive());
    QVERIFY(page.GetPlacedRect().isNull());
}

QUILLON_GUI_TEST(PageFrameworkTest)
#include "PageFrameworkTest.moc"
