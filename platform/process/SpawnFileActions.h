#pragma once
// An owner for the file actions posix_spawn takes, which have no destructor of their own.

#include <spawn.h>

namespace quillon {

class CSpawnFileActions {
public:
    CSpawnFileActions() { m_ok = posix_spawn_file_actions_init(&m_actions) == 0; }
    ~CSpawnFileActions()
    {
        if (m_ok)
            posix_spawn_file_actions_destroy(&m_actions);
    }
    CSpawnFileActions(const CSpawnFileActions&) = delete;
    CSpawnFileActions& operator=(const CSpawnFileActions&) = delete;

    bool ok() const { return m_ok; }
    posix_spawn_file_actions_t* get() { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions;
    bool m_ok = false;
};

} // namespace quillon
