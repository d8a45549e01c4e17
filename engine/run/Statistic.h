#pragma once
// Base of everything that takes part in a transfer: the runner, each source and destination, each
// data file. Every object gets a running number, under which it is registered on the message bus,
// and hears the stop request (message 15), which sets the process-wide stop flag of the run.
//
// A run may hold a great many of them (one per file), and all react to the stop request in the
// same way, so they are heard through one shared delegate on the bus: the flag is set once per
// message, and registering, removing and broadcasting cost the same however many are alive.

#include "model/bus/Listener.h"
#include "model/core/Obj.h"

#include <string>

class CMsg;
class IRunEngine;

class CStatistic : public CObj, public CListener {
public:
    // A non-null engine becomes the run's bound engine (only the runner of an engine run passes
    // one). Takes the next running number and registers under its decimal text.
    explicit CStatistic(IRunEngine* engine = nullptr);
    // Copies the number and the name but is not registered.
    CStatistic(const CStatistic& other);
    CStatistic& operator=(const CStatistic&) = delete;
    // Unregisters (nothing happens for a copy).
    ~CStatistic() override;

    // The title of the object in error reports; empty for every class.
    virtual std::string GetTitle() const;
    // Message 15: the stop flag becomes set when its value a is 1 and cleared for any other value.
    void OnMsg(CMsg* msg) override;

    const std::string& GetNumberText() const { return m_strNumber; }

private:
    std::string m_strNumber;
};

// The stop rule that every statistics object applies to a message: message 15 with a = 1 asks the
// run to stop, and with b = 1 as well says that the program's end asks it.
void ApplyStopMessage(const CMsg& msg);
