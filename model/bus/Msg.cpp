/*
 * Implements the copying of CMsg: each copy path runs through CopyFrom, which takes the base
 * fields first and then the sub-message list.
 */
#include "model/bus/Msg.h"

#include "model/log/LogStatus.h"

CMsg::CMsg(std::unique_ptr<CLogStatus> status) : CSingleMsg(std::move(status)) {}

CMsg::CMsg(const CMsg& other) : CSingleMsg()
{
    CMsg::CopyFrom(other);
}

CMsg& CMsg::operator=(const CMsg& other)
{
    CopyFrom(other);
    return *this;
}

CMsg::~CMsg() = default;

CObj* CMsg::CreateNew() const
{
    return new CMsg();
}

void CMsg::Reset()
{
    CSingleMsg::Reset();
    m_subMessages.DeleteAll();
}

void CMsg::CopyFrom(const CObj& other)
{
    if (&other == this)
        return;
    CSingleMsg::CopyFrom(other);
    // A source that is a plain CSingleMsg has no sub-messages, so the list is emptied rather than
    // left with its old entries.
    if (const CMsg* msg = dynamic_cast<const CMsg*>(&other))
        m_subMessages.CopyFrom(msg->m_subMessages);
    else
        m_subMessages.DeleteAll();
}
