#pragma once
// Thrown by a writer of the NODE mark-up when a value cannot be written as it must be (an FTP
// password that cannot be protected). Leaving the value out instead would make a save report
// success for a file that lost it; the save catches this and fails with the reason.

#include <stdexcept>

class CMarkupWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
