#include "ui/bus/GuiListener.h"

#include "model/bus/Msg.h"
#include "model/bus/MsgBox.h"

#include <QThread>

namespace quillon {

CGuiListener::CGuiListener() : m_pContext(std::make_unique<QObject>()) {}

CGuiListener::~CGuiListener()
{
    Unregister();
}

void CGuiListener::Register(const std::string& name)
{
    CMsgBox::Instance().RegisterListener(name, this);
}

void CGuiListener::Unregister()
{
    // Once Remove returns, no broadcast is inside OnMsg any more (the bus holds its lock while it
    // delivers), so no copy can be queued after the pending ones are dropped.
    CMsgBox::Instance().Remove(this);
    m_pContext = std::make_unique<QObject>();
}

void CGuiListener::OnMsg(CMsg* msg)
{
    if (!msg)
        return;
    if (QThread::currentThread() == m_pContext->thread()) {
        OnGuiMsg(msg);
        return;
    }
    auto copy = std::make_shared<CMsg>(*msg);
    QMetaObject::invokeMethod(m_pContext.get(), [this, copy] { OnGuiMsg(copy.get()); },
        Qt::QueuedConnection);
}

} // namespace quillon
