/*
 * Wraps the posix_spawn file-actions and attribute records so that each is destroyed when its
 * owner goes out of scope. m_ok records whether init succeeded, and the destructor destroys the
 * record only then; callers check ok() before passing get() to posix_spawn. Copying is deleted
 * because two copies would destroy one record twice.
 */
#pragma once
// Owners for the records posix_spawn takes, which have no destructor of their own.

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

class CSpawnAttributes {
public:
    CSpawnAttributes() { m_ok = posix_spawnattr_init(&m_attr) == 0; }
    ~CSpawnAttributes()
    {
        if (m_ok)
            posix_spawnattr_destroy(&m_attr);
    }
    CSpawnAttributes(const CSpawnAttributes&) = delete;
    CSpawnAttributes& operator=(const CSpawnAttributes&) = delete;

    bool ok() const { return m_ok; }
    posix_spawnattr_t* get() { return &m_attr; }

private:
    posix_spawnattr_t m_attr;
    bool m_ok = false;
};

} // namespace quillon
