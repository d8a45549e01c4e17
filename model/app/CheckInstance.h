#pragma once
// Tells a program whether another holder of its name still runs. The name is held from the
// guard's construction until the process ends; ending the guard gives nothing up.

#include <string>

class CCheckInstance {
public:
    explicit CCheckInstance(const std::string& name);
    // Releases nothing: the name stays taken for the rest of the process.
    virtual ~CCheckInstance();

    // TRUE when the name was already taken (by this or another process) before this guard was
    // made. A name that could not be had at all counts as not taken.
    bool AlreadyExists() const { return m_bAlreadyExists; }

private:
    bool m_bAlreadyExists = false;
};
