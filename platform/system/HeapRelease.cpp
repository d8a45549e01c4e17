#include "platform/system/HeapRelease.h"

// Any C library header tells whether this is glibc.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quillon {

void MapLargeBlocksApart()
{
#if defined(__GLIBC__)
    // glibc's own starting size; setting it also turns off its rise with the blocks freed.
    constexpr int kLargeBlockBytes = 128 * 1024;
    mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
#endif
}

void GiveBackFreeHeap()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace quillon
