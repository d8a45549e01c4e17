/*
 * Reads the argument's value with std::get_if, so asking for the wrong kind yields a neutral
 * default instead of throwing.
 */
#include "model/bus/MsgArg.h"

int32_t CMsgArg::GetInt() const
{
    const int32_t* value = std::get_if<int32_t>(&m_value);
    return value ? *value : 0;
}

std::string CMsgArg::GetText() const
{
    const std::string* text = std::get_if<std::string>(&m_value);
    return text ? *text : std::string();
}

CObj* CMsgArg::GetObject() const
{
    CObj* const* object = std::get_if<CObj*>(&m_value);
    return object ? *object : nullptr;
}
