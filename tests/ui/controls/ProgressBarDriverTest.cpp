// Progress commands on a real QProgressBar, including the counts that arrive cut to 32 bits.

#include "GuiTest.h"

#include "model/bus/MsgIds.h"
#include "model/bus/MsgProgress.h"
#include "ui/controls/ProgressBarDriver.h"

#include <QProgressBar>

#include <climits>
#include <string>
#include <vector>

namespace {

// One command and its two arguments, in the order Apply takes them.
struct Command {
    int command, a, b;
};

} // namespace

class ProgressBarDriverTest : public QObject {
    Q_OBJECT

private slots:
    void commandsMoveTheBar()
    {
        // Rows trace the bar's rules: position 900 on 0..400 shows 400; a range ending at INT_MIN
        // + 5 gives Qt's busy bar 0..0; an empty 0..0 range shows as 0..1; position 50 set under
        // the inverted 0..-1 range shows once 0..100 arrives.
        const struct {
            const char* name;
            std::vector<Command> commands;
            bool visible;
            int minimum, maximum, value; // as the bar shows them; 0, 0 is Qt's busy bar
        } table[] = {
            {"new bar", {}, false, 0, 100, 0},
            {"shown", {{PROGRESS_SHOW, 1, 0}}, true, 0, 100, 0},
            {"range and position", {{PROGRESS_SHOW, 1, 0}, {PROGRESS_RANGE, 0, 400}, {PROGRESS_POSITION, 150, 0}},
                true, 0, 400, 150},
            {"range from a", {{PROGRESS_RANGE, 10, 20}, {PROGRESS_POSITION, 15, 0}}, false, 10, 20, 15},
            {"hidden goes back to 0", {{PROGRESS_SHOW, 1, 0}, {PROGRESS_RANGE, 0, 400},
                {PROGRESS_POSITION, 150, 0}, {PROGRESS_HIDE, 0, 0}}, false, 0, 400, 0},
            {"position beyond the range", {{PROGRESS_RANGE, 0, 400}, {PROGRESS_POSITION, 900, 0}},
                false, 0, 400, 400},
            {"position below the range", {{PROGRESS_RANGE, 0, 400}, {PROGRESS_POSITION, -7, 0}},
                false, 0, 400, 0},
            {"range cut to a negative end (a file over 2 GiB)", {{PROGRESS_RANGE, 0, INT_MIN + 5},
                {PROGRESS_POSITION, 12345, 0}}, false, 0, 0, 0},
            {"inverted, then a good range again", {{PROGRESS_RANGE, 0, -1}, {PROGRESS_POSITION, 50, 0},
                {PROGRESS_RANGE, 0, 100}}, false, 0, 100, 50},
            {"an empty file", {{PROGRESS_RANGE, 0, 0}, {PROGRESS_POSITION, 0, 0}}, false, 0, 1, 0},
            {"the full int range", {{PROGRESS_RANGE, INT_MIN, INT_MAX}, {PROGRESS_POSITION, INT_MAX, 0}},
                false, INT_MIN, INT_MAX, INT_MAX},
            {"other commands are not the bar's", {{PROGRESS_TEXT, 0, 0}, {PROGRESS_PUMP, 0, 0}},
                false, 0, 100, 0},
        };
        for (const auto& c : table) {
            QWidget window;
            // The bar starts hidden inside a shown window, so isVisible depends only on show and
            // hide commands.
            auto* bar = new QProgressBar(&window);
            bar->hide();
            window.show();
            quillon::CProgressBarDriver driver(bar);
            for (const Command& command : c.commands) {
                // Apply returns true only for the four commands that move or show the bar.
                const bool mine = command.command == PROGRESS_SHOW || command.command == PROGRESS_HIDE ||
                    command.command == PROGRESS_POSITION || command.command == PROGRESS_RANGE;
                QCOMPARE(driver.Apply(command.command, command.a, command.b), mine);
            }
            QVERIFY2(bar->isVisible() == c.visible, c.name);
            QVERIFY2(bar->minimum() == c.minimum, c.name);
            QVERIFY2(bar->maximum() == c.maximum, c.name);
            QVERIFY2(bar->value() == c.value, c.name);
        }
    }

    void messagesCarryTheirCommand()
    {
        QProgressBar bar;
        quillon::CProgressBarDriver driver(&bar);
        // A range message whose last argument, 64, becomes the maximum.
        CMsgProgress range(0, PROGRESS_BAR_FILE, PROGRESS_RANGE, 64);
        QVERIFY(driver.Apply(range));
        // A position message carrying 32 and a file name.
        CMsgProgress position(PROGRESS_BAR_FILE, 32, std::string("a.txt"));
        QVERIFY(driver.Apply(position));
        QCOMPARE(bar.maximum(), 64);
        QCOMPARE(bar.value(), 32);
        CMsgProgress text(std::string("Copy: To 'b' From 'a'"));
        // A text-only message is not the bar's, so Apply returns false.
        QVERIFY(!driver.Apply(text));
    }

    void barThatIsGoneIsLeftAlone()
    {
        auto* bar = new QProgressBar();
        // The driver outlives its bar.
        quillon::CProgressBarDriver driver(bar);
        delete bar;
        // With the bar gone, Apply changes nothing and returns false.
        QVERIFY(!driver.Apply(PROGRESS_POSITION, 5, 0));
    }
};

QUILLON_GUI_TEST(ProgressBarDriverTest)
#include "ProgressBarDriverTest.moc"
