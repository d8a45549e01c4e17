// The link label, the painted button and the preview window, painted into images and clicked.

#include "GuiTest.h"

#include "app/controls/ColorButtonX.h"
#include "app/controls/HyperLink.h"
#include "app/controls/PreviewWnd.h"
#include "support/RecordingUi.h"

#include <QEnterEvent>
#include <QImage>
#include <QPainter>

namespace {

// The launcher as a recorder that answers with a fixed status.
struct LauncherScope {
    // Installs a launcher that records each target and calls its completion at once with the fixed
    // status, so the link's success or failure path runs before OpenTarget or the click returns.
    explicit LauncherScope(int status)
    {
        CHyperLink::SetLauncher([this, status](const std::string& target, std::function<void(int)> done) {
            targets.push_back(target);
            done(status);
        });
    }
    // The installed launcher captures this, so it is cleared here; a later open would otherwise
    // write into a destroyed recorder.
    ~LauncherScope() { CHyperLink::SetLauncher(nullptr); }
    std::vector<std::string> targets;
};

QImage Paint(const CColorButtonX& button, QSize size)
{
    // The image starts magenta, so any pixel that DrawItem leaves untouched shows up as magenta
    // rather than passing as the background colour.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    button.DrawItem(painter, QRect(QPoint(0, 0), size));
    return image;
}

} // namespace

class SmallControlsTest : public QObject {
    Q_OBJECT

private slots:
    void linkColours();
    void linkAutoSizes();
    void linkOpensThroughTheLauncher();
    void linkFailuresSayWhy();
    void emptyLinkShowsItsTarget();
    void buttonFrames();
    void buttonWithoutTextPaintsBackgroundAndFrame();
    void previewIsABlueEllipse();
};

// Traces the link's three colours: blue when unvisited, red while the pointer is over it, purple
// once opened; status 0 counts as a successful open, so the link becomes visited.
void SmallControlsTest::linkColours()
{
    LauncherScope launcher(0);
    CHyperLink link;
    link.setText("site");
    link.SetLinkTarget("https://example.invalid/");
    link.PreSubclassWindow();
    QCOMPARE(link.CurrentColour(), QColor(0, 0, 255));
    QCOMPARE(link.palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QCOMPARE(link.toolTip(), QString("https://example.invalid/"));
    QCOMPARE(link.cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(link.font().underline());
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(&link, &enter);
    QCOMPARE(link.CurrentColour(), QColor(255, 0, 0));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&link, &leave);
    QCOMPARE(link.CurrentColour(), QColor(0, 0, 255));
    link.OpenTarget();
    QCOMPARE(link.CurrentColour(), QColor(128, 0, 128));
    QCOMPARE(link.palette().color(QPalette::WindowText), QColor(128, 0, 128));
}

void SmallControlsTest::linkAutoSizes()
{
    struct Case {
        const char* name;
        Qt::Alignment alignment;
    };
    // Each alignment decides which edge stays fixed when the link shrinks to its text; the last
    // case tests vertical centring with a left edge.
    const Case cases[] = {{"left", Qt::AlignLeft | Qt::AlignTop},
        {"centred", Qt::AlignHCenter | Qt::AlignTop}, {"right", Qt::AlignRight | Qt::AlignTop},
        {"centred image", Qt::AlignLeft | Qt::AlignVCenter}};
    for (const Case& c : cases) {
        QWidget parent;
        CHyperLink link(&parent);
        link.setText("abc");
        link.setAlignment(c.alignment);
        const QRect before(10, 20, 200, 40);
        link.setGeometry(before);
        // PreSubclassWindow shrinks the geometry to the single-line text size and places it within
        // the old 200 by 40 rectangle according to the alignment.
        link.PreSubclassWindow();
        const QSize text = QFontMetrics(link.font()).size(Qt::TextSingleLine, "abc");
        const QRect after = link.geometry();
        QVERIFY2(after.size() == text, c.name);
        // Centred example: a text 20 pixels wide gives a left edge of 10 + (200 - 20) / 2 = 100;
        // right alignment keeps the old right edge, at x = 209.
        if (c.alignment & Qt::AlignHCenter)
            QVERIFY2(after.left() == 10 + (200 - text.width()) / 2, c.name);
        else if (c.alignment & Qt::AlignRight)
            QVERIFY2(after.right() == before.right(), c.name);
        else
            QVERIFY2(after.left() == 10, c.name);
        // Only AlignVCenter moves the top; with a text 16 high it lands at 20 + (40 - 16) / 2 =
        // 32, and otherwise it stays at 20.
        if (c.alignment & Qt::AlignVCenter)
            QVERIFY2(after.top() == 20 + (40 - text.height()) / 2, c.name);
        else
            QVERIFY2(after.top() == 20, c.name);
    }
}

void SmallControlsTest::linkOpensThroughTheLauncher()
{
    LauncherScope launcher(0);
    QWidget parent;
    CHyperLink link(&parent);
    link.setText("mail");
    link.SetLinkTarget("mailto:helpdesk@example.invalid");
    link.PreSubclassWindow();
    link.resize(100, 20);
    parent.show();
    // The point (3, 3) lies inside the link's 100 by 20 area, so the click must reach the launcher
    // exactly once, with the unchanged mailto target.
    QTest::mouseClick(&link, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    QCOMPARE(launcher.targets, (std::vector<std::string>{"mailto:helpdesk@example.invalid"}));
    QVERIFY(link.IsVisited());
}

void SmallControlsTest::linkFailuresSayWhy()
{
    struct Case {
        int status;
        std::string text;
    };
    // Statuses -1 and 3 share the same message, and an unlisted status such as 4 shows its own
    // number.
    const Case cases[] = {
        {-1, "There is no application associated\nwith the given filename extension."},
        {2, "The specified file was not found."},
        {3, "There is no application associated\nwith the given filename extension."},
        {4, "Unknown Error (4) occurred."},
    };
    for (const Case& c : cases) {
        quillon::CRecordingUi ui;
        LauncherScope launcher(c.status);
        CHyperLink link;
        link.SetLinkTarget("https://example.invalid/");
        link.PreSubclassWindow();
        link.OpenTarget();
        // A failed open leaves the link unvisited and shows exactly one warning box, with the
        // common prefix before the reason.
        QVERIFY(!link.IsVisited());
        QCOMPARE(ui.boxes.size(), size_t(1));
        QCOMPARE(ui.boxes[0].text, "Unable to open hyperlink:\n\n" + c.text);
        QCOMPARE(ui.boxes[0].icon, quillon::kIconWarning);
    }
}

void SmallControlsTest::emptyLinkShowsItsTarget()
{
    CHyperLink link;
    link.SetLinkTarget("https://example.invalid/help");
    link.PreSubclassWindow();
    // A link with no text shows its target instead; one with neither must not fall back to the
    // literal "<null>".
    QCOMPARE(link.text(), QString("https://example.invalid/help"));
    CHyperLink unset;
    unset.PreSubclassWindow();
    QVERIFY(unset.text() != "<null>");
}

void SmallControlsTest::buttonFrames()
{
    const QSize size(60, 24);
    const QColor frame(128, 128, 0);
    const QColor back(10, 20, 30);
    // Frame styles 0 to 4 are drawn on a 60 by 24 button, so r = 59 and b = 23 are the last column
    // and row.
    for (int style = 0; style <= 4; ++style) {
        CColorButtonX button;
        button.m_nFrameStyle = style;
        button.m_crFrame = frame;
        button.m_crBack = back;
        button.m_crText = QColor(255, 255, 0);
        button.m_strText = "W";
        const QImage image = Paint(button, size);
        const int r = size.width() - 1;
        const int b = size.height() - 1;
        // The background inside, away from the text in the middle.
        QCOMPARE(image.pixelColor(6, b / 2), back);
        // The text is centred and in its colour.
        bool textSeen = false;
        // The yellow text is looked for only in the middle block, x 20 to 39 and y 4 to 19, away
        // from every frame.
        for (int x = 20; x < 40; ++x)
            for (int y = 4; y < 20; ++y)
                textSeen = textSeen || image.pixelColor(x, y) == QColor(255, 255, 0);
        QVERIFY2(textSeen, qPrintable(QString::number(style)));
        switch (style) {
        case 0:
            QCOMPARE(image.pixelColor(0, 0), back);
            QCOMPARE(image.pixelColor(r, b), back);
            break;
        // Style 1 gives a raised look: white on the top and left edges, the frame colour on the
        // bottom and right.
        case 1:
            QCOMPARE(image.pixelColor(0, b / 2), QColor(Qt::white));
            QCOMPARE(image.pixelColor(r / 2, 0), QColor(Qt::white));
            QCOMPARE(image.pixelColor(r / 2, b), frame);
            QCOMPARE(image.pixelColor(r, b / 2), frame);
            break;
        case 2:
            // Style 2 is a plain rectangle, so even the corner pixels carry the frame colour.
            for (QPoint p : {QPoint(0, 0), QPoint(r, 0), QPoint(0, b), QPoint(r, b), QPoint(r / 2, 0)})
                QCOMPARE(image.pixelColor(p), frame);
            break;
        // With a height of 24 the radius is 6, so (7, 0) is past the curve and carries the frame,
        // while (2, 0) lies inside the rounding.
        case 3:
            // Corners of radius h/4 (6 pixels): the corner itself stays background, the straight
            // edges beyond the radius carry the frame.
            QCOMPARE(image.pixelColor(0, 0), back);
            QCOMPARE(image.pixelColor(r, b), back);
            QCOMPARE(image.pixelColor(r / 2, 0), frame);
            QCOMPARE(image.pixelColor(0, b / 2), frame);
            QCOMPARE(image.pixelColor(7, 0), frame);
            QVERIFY(image.pixelColor(2, 0) != frame);
            break;
        case 4:
            QCOMPARE(image.pixelColor(0, 0), back);
            QCOMPARE(image.pixelColor(r / 2, 0), frame);
            QCOMPARE(image.pixelColor(0, b / 2), frame);
            break;
        }
    }
}

// Without text, every pixel inside the one-pixel border must be background, with the frame on the
// outer edge.
void SmallControlsTest::buttonWithoutTextPaintsBackgroundAndFrame()
{
    CColorButtonX button;
    button.m_nFrameStyle = 2;
    button.m_crFrame = QColor(128, 128, 0);
    button.m_crBack = QColor(10, 20, 30);
    const QImage image = Paint(button, QSize(40, 20));
    for (int y = 1; y < 19; ++y)
        for (int x = 1; x < 39; ++x)
            QCOMPARE(image.pixelColor(x, y), QColor(10, 20, 30));
    QCOMPARE(image.pixelColor(0, 0), QColor(128, 128, 0));
}

// The preview has no background of its own: its corners show the parent's Window colour, and only
// the ellipse at the centre (20, 15) is blue.
void SmallControlsTest::previewIsABlueEllipse()
{
    QWidget parent;
    QPalette palette = parent.palette();
    palette.setColor(QPalette::Window, QColor(200, 100, 50));
    parent.setPalette(palette);
    CPreviewWnd preview(&parent);
    preview.resize(40, 30);
    const QImage image = preview.grab().toImage();
    QCOMPARE(image.pixelColor(20, 15), QColor(0, 0, 255));
    QCOMPARE(image.pixelColor(0, 0), QColor(200, 100, 50));
    QCOMPARE(image.pixelColor(39, 29), QColor(200, 100, 50));
}

QUILLON_GUI_TEST(SmallControlsTest)
#include "SmallControlsTest.moc"
