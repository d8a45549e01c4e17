/*
 * Each constructor builds the message through CMsg and then sends it, so listeners see it fully
 * set.
 */
#include "model/bus/MsgSend.h"

#include "model/bus/MsgBox.h"
#include "model/bus/MsgIds.h"
#include "model/log/LogStatus.h"

CMsgSend::CMsgSend(int id, int a) : CMsg(id, a, 0)
{
    Send();
}

CMsgSend::CMsgSend(int id, int a, int b) : CMsg(id, a, b)
{
    Send();
}

// The pointer goes into a after the base has set it to 0, because no CMsg constructor takes an
// object.
CMsgSend::CMsgSend(int id, CObj* a) : CMsg(id, 0, 0)
{
    m_a = a;
    Send();
}

CMsgSend::CMsgSend(int a, const std::string& b) : CMsg(MSG_WAIT, a, b, 0)
{
    Send();
}

CMsgSend::CMsgSend(const CLogStatus& status) : CMsg(status)
{
    Send();
}

CMsgSend::CMsgSend(std::unique_ptr<CLogStatus> status) : CMsg(std::move(status))
{
    Send();
}

CMsgSend::~CMsgSend() = default;

void CMsgSend::Send()
{
    CMsgBox::Instance().Broadcast(this);
}
