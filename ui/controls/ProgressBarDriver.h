#pragma once
// Applies the progress commands of the bus (2 show, 3 hide and back to 0, 6 position, 7 range) to
// one QProgressBar. The engine sends the low 32 bits of 64-bit counts, so a range may arrive
// upside down and a position outside its range; the bar then never shows a wrong fill: an inverted
// range shows the bar busy, and a position is held at the nearer end of the range.

#include <QPointer>
#include <QProgressBar>

#include <optional>

class CSingleMsg;

namespace quillon {

class CProgressBarDriver {
public:
    // The bar starts with the range 0 to 100 at 0, as a new progress control did.
    explicit CProgressBarDriver(QProgressBar* bar);

    // Applies the command with its two arguments; FALSE for a command that is not one of the
    // four, or when the bar is gone.
    bool Apply(int command, int a, int b);
    // The command and the arguments of a progress message (message 16).
    bool Apply(const CSingleMsg& msg);
    // As Apply, but only the state kept here changes: a window that hears more commands than it
    // can paint keeps them, and Flush shows the last of them (a bar that still shows what it
    // did is left alone); the bar is painted with the rest of the window, when events are next
    // handled.
    bool Keep(int command, int a, int b);
    void Flush();

    // The range and position as last asked for (the position as held inside the range).
    int GetLow() const { return m_nLow; }
    int GetHigh() const { return m_nHigh; }
    int GetPosition() const { return m_nPosition; }

private:
    // The new state of the command; FALSE for a command that is not one of the four.
    bool Take(int command, int a, int b);
    void Show();

    QPointer<QProgressBar> m_pBar;
    int m_nLow = 0;
    int m_nHigh = 100;
    int m_nPosition = 0;
    // What Keep left for Flush.
    std::optional<bool> m_keptVisible;
    bool m_bKeptFill = false;
};

} // namespace quillon
