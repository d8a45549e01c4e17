#include "model/bus/MsgRun.h"

#include "model/bus/MsgBox.h"
#include "model/bus/MsgIds.h"

namespace {

// Never throws: it runs from a destructor, possibly while an exception unwinds.
void SendRunEnd() noexcept
{
    try {
        CMsg end(MSG_RUN_END, 0, 0);
        CMsgBox::Instance().Broadcast(&end);
    } catch (...) {
    }
}

} // namespace

CMsgRun::CMsgRun()
try : CMsgSend(MSG_RUN_START, 0) {
} catch (...) {
    // A listener failed during the opening message; those before it saw the run start.
    SendRunEnd();
}

CMsgRun::~CMsgRun()
{
    SendRunEnd();
}
