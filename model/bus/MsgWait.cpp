#include "model/bus/MsgWait.h"

#include "model/bus/MsgBox.h"
#include "model/bus/MsgIds.h"

namespace {

// Never throws: it runs from a destructor, possibly while an exception unwinds.
void SendWaitEnd() noexcept
{
    try {
        CMsg end(MSG_WAIT, 0, std::string(), 0);
        CMsgBox::Instance().Broadcast(&end);
    } catch (...) {
    }
}

} // namespace

CMsgWait::CMsgWait(const std::string& text)
try : CMsgSend(1, text) {
} catch (...) {
    // A listener failed during the opening message; those before it were told to wait.
    SendWaitEnd();
}

CMsgWait::~CMsgWait()
{
    SendWaitEnd();
}
