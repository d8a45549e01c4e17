/*
 * Ties the database's open state to a scope: opened at construction when closed, closed at
 * destruction when open.
 */
#include "scheduler/DBOpenScope.h"

#include "engine/db/VrexEngine.h"

CDBOpenScope::CDBOpenScope(CVrexEngine& engine) : m_engine(engine)
{
    if (!IsOpen())
        m_engine.Open();
}

CDBOpenScope::~CDBOpenScope()
{
    if (IsOpen())
        m_engine.Close();
}

bool CDBOpenScope::IsOpen() const
{
    return m_engine.IsDatabaseOpen();
}
