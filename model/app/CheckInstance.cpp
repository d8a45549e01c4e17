/*
 * The lock is built first, being declared first, and then its result is recorded.
 */
#include "model/app/CheckInstance.h"

CCheckInstance::CCheckInstance(const std::string& name)
    : m_lock(name), m_bAlreadyExists(m_lock.GetResult() == quillon::InstanceLockResult::kTaken)
{
}

CCheckInstance::~CCheckInstance() = default;
