#pragma once
// The operating system text of the log's start banner: the distribution's name from os-release
// and the kernel from uname, e.g. "Debian GNU/Linux 12 (bookworm) (Linux 6.1.0-18-amd64 x86_64)".

#include <string>

class COSVersion {
public:
    virtual ~COSVersion() = default;

    // The description of the running system; empty when nothing can be learnt.
    std::string GetDescription() const;

    // The description from the kernel's text ("Linux 6.1.0-18-amd64 x86_64") and the text of an
    // os-release file (either may be empty); used by GetDescription and by tests.
    static std::string Describe(const std::string& kernel, const std::string& osRelease);
};
