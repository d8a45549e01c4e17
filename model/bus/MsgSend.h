#pragma once
// A message that delivers itself: every constructor fills the fields and broadcasts the message
// on the process-wide box before it returns.

#include "model/bus/Msg.h"

class CMsgSend : public CMsg {
public:
    // Message id with a as an integer and b = 0.
    CMsgSend(int id, int a);
    // Message id with a and b as integers.
    CMsgSend(int id, int a, int b);
    // Message id with an object (a tree node) as a and b = 0.
    CMsgSend(int id, CObj* a);
    // Message 11 (MSG_WAIT) with a text as b.
    CMsgSend(int a, const std::string& b);
    // Message 13 (MSG_STATUS) carrying a copy of the record.
    explicit CMsgSend(const CLogStatus& status);
    // The same carrying the record itself, which lives as long as the message.
    explicit CMsgSend(std::unique_ptr<CLogStatus> status);
    CMsgSend(const CMsgSend&) = delete;
    CMsgSend& operator=(const CMsgSend&) = delete;
    ~CMsgSend() override;

protected:
    void Send();
};
