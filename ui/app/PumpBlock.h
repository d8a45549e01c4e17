#pragma once
// While one lives on the window thread, the message pump processes no window events. A window
// being destroyed holds one: what it still reports on its way out (an FTP log-off line) reaches
// listeners that let the windows catch up, and an event handled then could reach the half-destroyed
// window or its parents.

namespace quillon {

class CPumpBlock {
public:
    CPumpBlock();
    ~CPumpBlock();
    CPumpBlock(const CPumpBlock&) = delete;
    CPumpBlock& operator=(const CPumpBlock&) = delete;

    // TRUE while a block lives on the calling thread.
    static bool IsBlocking();
};

} // namespace quillon
