#pragma once
// Brackets a transfer run: construction sends message 9, destruction message 10, also when the
// run ends by an exception.

#include "model/bus/MsgSend.h"

class CMsgRun : public CMsgSend {
public:
    CMsgRun();
    ~CMsgRun() override;
};
