#pragma once
// The receiving side of the message bus. A class that wants messages derives from CListener beside
// its other bases, overrides OnMsg and registers itself with the process-wide CMsgBox.

#include <string>

class CMsg;

class CListener {
public:
    CListener() = default;
    // A copy carries the name but is not registered: only RegisterListener links a listener.
    CListener(const CListener&) = default;
    CListener& operator=(const CListener&) = default;
    // Does not unlink the listener: every listener removes itself from the box before it goes.
    virtual ~CListener() = default;

    // Called on the sender's thread for every message broadcast while the listener is registered.
    // A receiver may answer through the message's result and must copy the message to keep it.
    virtual void OnMsg(CMsg* msg);

    // The name given at registration (names need not be unique).
    std::string GetListenerName() const { return m_strListenerName; }
    void SetListenerName(const std::string& name) { m_strListenerName = name; }

private:
    std::string m_strListenerName;
};
