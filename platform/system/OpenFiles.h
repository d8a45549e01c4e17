#pragma once
// The limit on the descriptors the process may have open (RLIMIT_NOFILE, "ulimit -n"), and what
// of it is left.

#include <cstddef>

namespace quillon {

// Raises the soft limit to the hard one. The usual soft limit (1024) only guards programs that
// still wait with select(), which these do not; a run that copies ahead holds a descriptor for
// each file it made ahead. Every program calls this first thing in main.
void RaiseOpenFileLimit();

// The descriptors the process may still open: its soft limit less those open now, as
// /proc/self/fd lists them (half of the limit is taken as open when it cannot be read). Other
// threads may open some meanwhile: a caller takes a share of it, not all.
size_t FreeDescriptors();

} // namespace quillon
