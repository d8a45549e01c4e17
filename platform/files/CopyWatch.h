#pragma once
// What a long copy tells between its pieces (a few MiB each) to whoever must hear of it during one
// large file: how far it got, and the chance to end it. It runs on the thread that copies.

#include <cstdint>

namespace quillon {

class ICopyWatch {
public:
    virtual ~ICopyWatch() = default;
    // copied: the bytes the copy has written so far. FALSE ends the copy unfinished, as a set
    // cancel flag does (ECANCELED).
    virtual bool GoOn(uint64_t copied) = 0;
};

} // namespace quillon
