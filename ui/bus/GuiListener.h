#pragma once
// A bus listener for windows. A message sent on the window thread is handled at once, with the
// sender's own message, so the window can answer through it; a message sent on any other thread is
// copied and handed to the window thread with a queued call (the window cannot answer that one).
//
// A window registers with Register and must call Unregister in its own destructor: by the time this
// base's destructor runs, the window's handler is gone.

#include "model/bus/Listener.h"

#include <QObject>

#include <memory>
#include <string>

namespace quillon {

class CGuiListener : public CListener {
public:
    // Made on the window thread.
    CGuiListener();
    ~CGuiListener() override;
    CGuiListener(const CGuiListener&) = delete;
    CGuiListener& operator=(const CGuiListener&) = delete;

    void Register(const std::string& name);
    // Leaves the bus and drops the copies not handled yet.
    void Unregister();

    void OnMsg(CMsg* msg) final;

protected:
    // Runs on the window thread.
    virtual void OnGuiMsg(CMsg* msg) = 0;

private:
    // Lives on the window thread; queued calls go through it, and go with it.
    std::unique_ptr<QObject> m_pContext;
};

} // namespace quillon
