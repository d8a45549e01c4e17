#pragma once
// Korvath keeps its database closed between operations, so Parvelle and the user's file tools
// never meet a connection that stays open for days. Each operation opens it in one of these
// scopes and the scope closes it again.

class CVrexEngine;

class CDBOpenScope {
public:
    // Opens the engine's database when it is not open yet (a failure leaves the reason as the
    // engine's last error).
    explicit CDBOpenScope(CVrexEngine& engine);
    // Closes the database when it is open.
    ~CDBOpenScope();
    CDBOpenScope(const CDBOpenScope&) = delete;
    CDBOpenScope& operator=(const CDBOpenScope&) = delete;

    // Whether the operation may work: the database is open.
    bool IsOpen() const;

private:
    CVrexEngine& m_engine;
};
