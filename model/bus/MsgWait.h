#pragma once
// Announces a long wait (an FTP listing) for the length of a scope: construction sends message 11
// with a = 1 and the text, destruction sends message 11 with a = 0 and an empty text, also when
// the scope ends by an exception.

#include "model/bus/MsgSend.h"

class CMsgWait : public CMsgSend {
public:
    explicit CMsgWait(const std::string& text);
    ~CMsgWait() override;
};
