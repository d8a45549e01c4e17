#include "model/app/CheckInstance.h"

#include "platform/InstanceLock.h"

CCheckInstance::CCheckInstance(const std::string& name)
    : m_bAlreadyExists(quillon::LockInstanceName(name) == quillon::InstanceLockResult::kTaken)
{
}

CCheckInstance::~CCheckInstance() = default;
