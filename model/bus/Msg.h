#pragma once
// The message type listeners receive: a CSingleMsg with a list of sub-messages, which travels
// with the message when it is copied.

#include "model/bus/SingleMsg.h"
#include "model/core/StdList.h"

using CSingleMsgs = CStdList<CSingleMsg>;

class CMsg : public CSingleMsg {
public:
    CMsg() = default;
    CMsg(int id, int a, int b) : CSingleMsg(id, a, b) {}
    CMsg(int id, int a, const std::string& b, int result) : CSingleMsg(id, a, b, result) {}
    explicit CMsg(const CLogStatus& status) : CSingleMsg(status) {}
    explicit CMsg(std::unique_ptr<CLogStatus> status);
    CMsg(const std::string& a, int b, int result) : CSingleMsg(a, b, result) {}
    // An empty message that then takes everything of the other by CopyFrom, so a receiver can keep
    // a message past its OnMsg.
    CMsg(const CMsg& other);
    CMsg& operator=(const CMsg& other);
    ~CMsg() override;

    CObj* CreateNew() const override;
    void Reset() override;
    void CopyFrom(const CObj& other) override;

    CSingleMsgs& GetSubMessages() { return m_subMessages; }
    const CSingleMsgs& GetSubMessages() const { return m_subMessages; }

private:
    CSingleMsgs m_subMessages; // owns its elements
};
