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
    if (!m_pBar)
        return false;
    switch (command) {
    case PROGRESS_SHOW:
        m_pBar->setVisible(true);
        return true;
    case PROGRESS_HIDE:
        m_pBar->setVisible(false);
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
    Show();
    return true;
}

void CProgressBarDriver::Show()
{
    if (m_nHigh < m_nLow) {
        // Qt draws a range of 0 to 0 as a busy bar.
        m_pBar->setRange(0, 0);
        return;
    }
    m_nPosition = std::clamp(m_nPosition, m_nLow, m_nHigh);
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
