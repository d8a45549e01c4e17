/*
 * Sets the command and the bar after the base constructor, then broadcasts at once, so each
 * constructor has finished delivery before it returns.
 */
#include "model/bus/MsgProgress.h"

#include "model/bus/MsgBox.h"
#include "model/bus/MsgIds.h"

CMsgProgress::CMsgProgress(int a, int bar, int command, int b) : CMsg(MSG_PROGRESS, a, b)
{
    m_nCode = command;
    m_c = bar;
    CMsgBox::Instance().Broadcast(this);
}

CMsgProgress::CMsgProgress(int bar, int position, const std::string& text)
    : CMsg(MSG_PROGRESS, position, text, 0)
{
    m_nCode = PROGRESS_POSITION;
    m_c = bar;
    CMsgBox::Instance().Broadcast(this);
}

// The text goes in a, with code 4 on the run bar.
CMsgProgress::CMsgProgress(const std::string& text) : CMsg(text, 0, 0)
{
    m_nCode = PROGRESS_TEXT;
    m_c = PROGRESS_BAR_RUN;
    CMsgBox::Instance().Broadcast(this);
}

CMsgProgress::~CMsgProgress() = default;
