#pragma once
// One argument of a bus message: nothing, a 32-bit integer, a text or an object pointer. Object
// pointers carry tree nodes between the FTP dialogs; a pointer does not fit the integer.

#include <cstdint>
#include <string>
#include <variant>

class CObj;

class CMsgArg {
public:
    CMsgArg() = default;
    CMsgArg(int32_t value) : m_value(value) {}
    CMsgArg(const std::string& text) : m_value(text) {}
    CMsgArg(const char* text) : m_value(std::string(text ? text : "")) {}
    CMsgArg(CObj* object) : m_value(object) {}

    bool IsEmpty() const { return std::holds_alternative<std::monostate>(m_value); }
    bool IsInt() const { return std::holds_alternative<int32_t>(m_value); }
    bool IsText() const { return std::holds_alternative<std::string>(m_value); }
    bool IsObject() const { return std::holds_alternative<CObj*>(m_value); }

    // The integer; 0 for any other kind.
    int32_t GetInt() const;
    // The text; empty for any other kind.
    std::string GetText() const;
    // The object; NULL for any other kind (the message never owns it).
    CObj* GetObject() const;

    void Clear() { m_value = std::monostate(); }

    bool operator==(const CMsgArg& other) const = default;

private:
    std::variant<std::monostate, int32_t, std::string, CObj*> m_value;
};
