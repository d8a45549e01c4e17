/*
 * Gives OnMsg its default body, which ignores every message.
 */
#include "model/bus/Listener.h"

void CListener::OnMsg(CMsg*) {}
