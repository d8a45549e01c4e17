#pragma once
// One bus message: an id, a second number (the command of a progress message), three arguments,
// the answer a receiver writes back, and an owned object that travels with it.

#include "model/bus/MsgArg.h"
#include "model/core/Obj.h"

#include <memory>
#include <string>

class CLogStatus;

class CSingleMsg : public CObj {
public:
    // Id 0 with a = b = 0.
    CSingleMsg();
    CSingleMsg(int id, int a, int b);
    CSingleMsg(int id, int a, const std::string& b, int result);
    // Id 13 (MSG_STATUS) with a copy of the record as payload; a and b empty.
    explicit CSingleMsg(const CLogStatus& status);
    // The same with the record itself as payload.
    explicit CSingleMsg(std::unique_ptr<CLogStatus> status);
    // Id 16 (MSG_PROGRESS) with a text as a.
    CSingleMsg(const std::string& a, int b, int result);
    // All fields; the payload is cloned.
    CSingleMsg(const CSingleMsg& other);
    CSingleMsg& operator=(const CSingleMsg& other);
    ~CSingleMsg() override;

    CObj* CreateNew() const override;
    void Reset() override;
    void CopyFrom(const CObj& other) override;

    int GetId() const { return m_nId; }
    int GetCode() const { return m_nCode; }
    const CMsgArg& GetA() const { return m_a; }
    const CMsgArg& GetB() const { return m_b; }
    const CMsgArg& GetC() const { return m_c; }
    // The answer: 0 unless the sender or a receiver set it.
    int GetResult() const { return m_nResult; }
    // The only field a receiver may change.
    void SetResult(int result) { m_nResult = result; }
    // The owned object (the status record of MSG_STATUS), or NULL.
    const CObj* GetPayload() const { return m_pPayload.get(); }

protected:
    int m_nId = 0;
    int m_nCode = 0;
    CMsgArg m_a;
    CMsgArg m_b;
    CMsgArg m_c = CMsgArg(0);
    int m_nResult = 0;
    std::unique_ptr<CObj> m_pPayload;
};
