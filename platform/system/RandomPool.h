#pragma once
// Random bytes from the kernel, drawn a few hundred at a time: names of temporary files and GUIDs
// take some for every file of a run, and one system call each would cost more than the file.

#include <cstddef>

namespace quillon {

// Fills the buffer with bytes from the kernel's random source. Each thread keeps its own pool; a
// child process made by fork starts with an empty one, so parent and child never share bytes.
void FillRandomBytes(void* data, size_t size);

} // namespace quillon
