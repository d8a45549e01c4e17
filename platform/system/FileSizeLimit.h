#pragma once
// The file-size limit (RLIMIT_FSIZE, "ulimit -f"). By default a write past it ends the process with
// SIGXFSZ, which would take Korvath down with the job it runs and leave the copy's temporary file
// behind. With the signal ignored the write fails with EFBIG instead, and the copy fails as it does
// on a full disk: the old file stays as it was and the temporary file is removed.

namespace quillon {

// Every program and tool calls this first thing in main. The setting is inherited by the processes
// it starts.
void IgnoreFileSizeLimitSignal();

} // namespace quillon
