#pragma once
// What an update handler says about a command: enabled, and checked or not. A state nobody set
// stays as the router found it.

namespace quillon {

class CCommandState {
public:
    explicit CCommandState(int id) : m_nId(id) {}

    int GetId() const { return m_nId; }
    void Enable(bool enabled = true)
    {
        m_bEnabled = enabled;
        m_bEnableSet = true;
    }
    // 0 clear, 1 checked.
    void SetCheck(int check = 1)
    {
        m_bChecked = check != 0;
        m_bCheckSet = true;
    }

    bool IsEnabled() const { return m_bEnabled; }
    bool IsChecked() const { return m_bChecked; }
    bool IsEnableSet() const { return m_bEnableSet; }
    bool IsCheckSet() const { return m_bCheckSet; }

private:
    int m_nId;
    bool m_bEnabled = false;
    bool m_bChecked = false;
    bool m_bEnableSet = false;
    bool m_bCheckSet = false;
};

} // namespace quillon
