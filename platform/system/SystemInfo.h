#pragma once
// What the system tells about itself and about the running program.

#include <string>

namespace quillon {

// The kernel as uname names it, "Linux 6.1.0-18-amd64 x86_64"; empty when uname fails.
std::string KernelDescription();
// The distribution's os-release text (/etc/os-release, else /usr/lib/os-release); empty when
// neither can be read.
std::string OsReleaseText();

// The file of the running program, links resolved; empty when the system cannot tell.
std::string ExecutablePath();
// The name the running program was started under, without its folder.
std::string ProgramName();
// The current working folder; empty when it cannot be had (it was removed, or is out of reach).
std::string CurrentFolder();

} // namespace quillon
