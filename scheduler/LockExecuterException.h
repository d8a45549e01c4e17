#pragma once
// Thrown by CLockExecuter when the executer mutex was not free within the wait; the mutex is then
// not held. Every operation that takes the lock catches it and ends without effect.

#include <stdexcept>

class CLockExecuterException : public std::runtime_error {
public:
    CLockExecuterException();
};
