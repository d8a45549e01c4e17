#pragma once
// File permissions that hold for root too, on the calling thread while the object lives: root's
// powers to read, list and write past them (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH) are put aside
// from the thread's effective set and taken up again at the end. Capabilities are per thread, so
// a test that runs the work on its own thread sees a mode 000 folder as any user would. Without
// those powers there is nothing to put aside.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class FilePermissionsApply {
public:
    FilePermissionsApply()
    {
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        m_header.pid = 0;
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_changed = syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~FilePermissionsApply()
    {
        if (m_changed)
            syscall(SYS_capset, &m_header, m_saved);
    }
    FilePermissionsApply(const FilePermissionsApply&) = delete;
    FilePermissionsApply& operator=(const FilePermissionsApply&) = delete;

    // Whether a folder of mode 000 cannot be listed now: the capabilities were put aside, or the
    // thread never had them.
    bool Holds() const
    {
        return m_changed || (m_saved[0].effective & ((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH))) == 0;
    }

private:
    __user_cap_header_struct m_header {};
    __user_cap_data_struct m_saved[2] {};
    bool m_changed = false;
};
