/*
 * Builds, resets and copies one bus message. The copy constructor and assignment both go through
 * CopyFrom, which clones the payload, clears this message and then takes every field of the
 * source.
 */
#include "model/bus/SingleMsg.h"

#include "model/log/LogStatus.h"
#include "model/bus/MsgIds.h"

// Sets a and b to the integer 0, so they are not empty; c is 0 from its member initializer.
CSingleMsg::CSingleMsg() : m_a(0), m_b(0) {}

CSingleMsg::CSingleMsg(int id, int a, int b) : m_nId(id), m_a(a), m_b(b) {}

CSingleMsg::CSingleMsg(int id, int a, const std::string& b, int result)
    : m_nId(id), m_a(a), m_b(b), m_nResult(result)
{
}

// The record is cloned, so the caller keeps its own.
CSingleMsg::CSingleMsg(const CLogStatus& status)
    : m_nId(MSG_STATUS), m_pPayload(status.Clone())
{
}

CSingleMsg::CSingleMsg(std::unique_ptr<CLogStatus> status) : m_nId(MSG_STATUS), m_pPayload(std::move(status)) {}

CSingleMsg::CSingleMsg(const std::string& a, int b, int result)
    : m_nId(MSG_PROGRESS), m_a(a), m_b(b), m_nResult(result)
{
}

CSingleMsg::CSingleMsg(const CSingleMsg& other) : CObj()
{
    CSingleMsg::CopyFrom(other);
}

CSingleMsg& CSingleMsg::operator=(const CSingleMsg& other)
{
    CopyFrom(other);
    return *this;
}

CSingleMsg::~CSingleMsg() = default;

CObj* CSingleMsg::CreateNew() const
{
    return new CSingleMsg();
}

void CSingleMsg::Reset()
{
    CObj::Reset();
    m_nId = 0;
    m_nCode = 0;
    m_a.Clear();
    m_b.Clear();
    m_c.Clear();
    m_nResult = 0;
    m_pPayload.reset();
}

void CSingleMsg::CopyFrom(const CObj& other)
{
    if (&other == this)
        return;
    // Cloned first, so a failing clone leaves this message as it was.
    const CSingleMsg* msg = dynamic_cast<const CSingleMsg*>(&other);
    std::unique_ptr<CObj> payload(msg && msg->m_pPayload ? msg->m_pPayload->Clone() : nullptr);
    CSingleMsg::Reset();
    CObj::CopyFrom(other);
    // A source that is not a CSingleMsg leaves this message reset, with only its CObj part copied.
    if (!msg)
        return;
    m_nId = msg->m_nId;
    m_nCode = msg->m_nCode;
    m_a = msg->m_a;
    m_b = msg->m_b;
    m_c = msg->m_c;
    m_nResult = msg->m_nResult;
    m_pPayload = std::move(payload);
}
