#include "ui/controls/ProgressBarDriver.h"

#include "model/bus/MsgIds.h"
#include "model/bus/SingleMsg.h"

#include <algorithm>
#include <climits>

namespace quillon {

CProgressBarDriver::CProgressBarDriver(QProgressBar* bar) : m_pBar(bar)
{
    if (m_pBar) {
        // The bars of the programs drew no percentage.
        m_pBar->setTextVisible(false);
        Show();
    }
}

bool CProgressBarDriver::Apply(const CSingleMsg& msg)
{
    return Apply(msg.GetCode(), msg.GetA().GetInt(), msg.GetB().GetInt());
}

bool CProgressBarDriver::Apply(int command, int a, int b)
{
    if (!m_pBar || !Take(command, a, b))
        return false;
    if (command == PROGRESS_SHOW || command == PROGRESS_HIDE) {
        m_pBar->setVisible(command == PROGRESS_SHOW);
        m_keptVisible.reset();
    }
    // Showing leaves the bar's range and position as they are.
    if (command != PROGRESS_SHOW) {
        Show();
        m_bKeptFill = false;
    }
    return true;
}

bool CProgressBarDriver::Keep(int command, int a, int b)
{
    if (!m_pBar || !Take(command, a, b))
        return false;
    if (command == PROGRESS_SHOW || command == PROGRESS_HIDE)
        m_keptVisible = command == PROGRESS_SHOW;
    if (command != PROGRESS_SHOW)
        m_bKeptFill = true;
    return true;
}

void CProgressBarDriver::Flush()
{
    if (!m_pBar)
        return;
    if (m_keptVisible)
        m_pBar->setVisible(*m_keptVisible);
    m_keptVisible.reset();
    if (m_bKeptFill) {
        // A new value repaints a QProgressBar at once, and with it the rest of the window that
        // waits to be painted; the pump after a flush paints the bar with the window instead.
        m_pBar->setUpdatesEnabled(false);
        Show();
        m_pBar->setUpdatesEnabled(true);
    }
    m_bKeptFill = false;
}

bool CProgressBarDriver::Take(int command, int a, int b)
{
    switch (command) {
    case PROGRESS_SHOW:
        return true;
    case PROGRESS_HIDE:
        m_nPosition = 0;
        break;
    case PROGRESS_POSITION:
        m_nPosition = a;
        break;
    case PROGRESS_RANGE:
        m_nLow = a;
        m_nHigh = b;
        break;
    default:
        return false;
    }
    // An inverted range keeps the position as it came, for the good range that follows.
    if (m_nLow <= m_nHigh)
        m_nPosition = std::clamp(m_nPosition, m_nLow, m_nHigh);
    return true;
}

void CProgressBarDriver::Show()
{
    if (m_nHigh < m_nLow) {
        // Qt draws a range of 0 to 0 as a busy bar.
        m_pBar->setRange(0, 0);
        return;
    }
    if (m_nLow == m_nHigh) {
        // An empty range is an empty bar, never Qt's busy bar.
        if (m_nLow < INT_MAX)
            m_pBar->setRange(m_nLow, m_nLow + 1);
        else
            m_pBar->setRange(m_nLow - 1, m_nLow);
        m_pBar->setValue(m_pBar->minimum());
        return;
    }
    m_pBar->setRange(m_nLow, m_nHigh);
    m_pBar->setValue(m_nPosition);
}

} // namespace quillon
