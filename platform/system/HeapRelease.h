#pragma once
// A program that lives for days and runs a large job now and then (Korvath) must look the same to
// the system after each run as after the first: the memory a run freed goes back to the system
// instead of staying with the allocator, so the program's size stays flat from one run to the
// next.

namespace quillon {

// From now on every large block (128 KiB and more) gets a mapping of its own, given back the
// moment it is freed. glibc otherwise raises that size to the largest block freed so far, after
// which a long-lived program's large vectors come from its heap, where the copies a growing
// vector leaves behind stay resident and each run grows past the holes the one before left.
// Process-wide; calling it again changes nothing.
void MapLargeBlocksApart();

// Gives the pages of the allocator's free blocks back to the system, in every arena.
void GiveBackFreeHeap();

} // namespace quillon
