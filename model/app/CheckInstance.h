#pragma once
// Tells a program whether another holder of its name still runs. The name is held from the
// guard's construction to its end: a guard made for one command gives the name up when the
// command ends, one made for the program's life holds it until the program ends.

#include "platform/process/InstanceLock.h"

#include <string>

class CCheckInstance {
public:
    explicit CCheckInstance(const std::string& name);
    // Gives the name up, unless another guard of this process still holds it.
    virtual ~CCheckInstance();
    CCheckInstance(const CCheckInstance&) = delete;
    CCheckInstance& operator=(const CCheckInstance&) = delete;

    // TRUE when the name was already taken (by this or another process) when this guard was made.
    // A name that could not be had at all counts as not taken.
    bool AlreadyExists() const { return m_bAlreadyExists; }

private:
    quillon::CInstanceLock m_lock;
    bool m_bAlreadyExists = false;
};
