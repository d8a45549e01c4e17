/*
 * Supplies CListener's default OnMsg, which does nothing with the message.
 */
#include "model/Listener.h"

void CListener::OnMsg(CMsg*) {}
