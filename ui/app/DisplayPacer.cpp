#include "ui/app/DisplayPacer.h"

namespace quillon {

// Installed while a run is paced. It stays alive with the pacer once made, so a thread that took
// the service just before the run ended never holds a destroyed one; other threads' calls go
// straight to the service it stands in for.
class CDisplayPacer::CPacedUi : public IUiService {
public:
    explicit CPacedUi(CDisplayPacer& pacer) : m_pacer(pacer) {}

    void ErrorBox(const std::string& text, const std::string& caption) override
    {
        Inner(true).ErrorBox(text, caption);
    }
    int ConfirmBox(const std::string& text, const std::string& caption) override
    {
        return Inner(true).ConfirmBox(text, caption);
    }
    void WarningBox(void* owner, const std::string& text, const std::string& caption) override
    {
        Inner(true).WarningBox(owner, text, caption);
    }
    void InfoBox(void* owner, const std::string& text, const std::string& caption) override
    {
        Inner(true).InfoBox(owner, text, caption);
    }
    void ErrorBox(void* owner, const std::string& text, const std::string& caption) override
    {
        Inner(true).ErrorBox(owner, text, caption);
    }
    int MessageBox(void* owner, const std::string& text, const std::string& caption,
        BoxButtons buttons, BoxIcon icon) override
    {
        return Inner(true).MessageBox(owner, text, caption, buttons, icon);
    }
    bool PumpMessages() override
    {
        IUiService& inner = Inner(false);
        return m_pacer.IsPacing() ? m_pacer.Pump(inner) : inner.PumpMessages();
    }
    void BeginWaitCursor() override { Inner(false).BeginWaitCursor(); }
    void EndWaitCursor() override { Inner(false).EndWaitCursor(); }

private:
    // A box on the window thread stands over what the run reported before it.
    IUiService& Inner(bool box)
    {
        if (box && m_pacer.IsPacing())
            m_pacer.ShowAll();
        return *m_pacer.m_pInner;
    }

    CDisplayPacer& m_pacer;
};

CDisplayPacer& CDisplayPacer::Instance()
{
    static CDisplayPacer pacer;
    return pacer;
}

CDisplayPacer::CRun::CRun()
{
    Instance().Begin();
}

CDisplayPacer::CRun::~CRun()
{
    Instance().End();
}

bool CDisplayPacer::IsPacing() const
{
    return m_nDepth > 0 && std::this_thread::get_id() == m_thread;
}

void CDisplayPacer::Watch(const void* watcher, std::function<void()> show)
{
    Unwatch(watcher);
    m_watchers.push_back({watcher, std::move(show)});
}

void CDisplayPacer::Unwatch(const void* watcher)
{
    for (auto it = m_watchers.begin(); it != m_watchers.end(); ++it)
        if (it->watcher == watcher) {
            m_watchers.erase(it);
            return;
        }
}

void CDisplayPacer::ShowAll()
{
    // By index: a show function that makes a window watch or unwatch leaves the loop sound.
    for (size_t i = 0; i < m_watchers.size(); ++i) {
        const std::function<void()> show = m_watchers[i].show;
        if (show)
            show();
    }
}

void CDisplayPacer::Begin()
{
    if (m_nDepth++ > 0)
        return;
    m_thread = std::this_thread::get_id();
    if (!m_pUi)
        m_pUi = std::make_unique<CPacedUi>(*this);
    m_pInner = &Ui();
    // The first pump comes with the first message: the window shows at once that a run began.
    m_lastPump = {};
    m_bLastPump = true;
    SetUiService(m_pUi.get());
}

void CDisplayPacer::End()
{
    if (m_nDepth == 0 || --m_nDepth > 0)
        return;
    // A service installed during the run stays; ours gives way to the one it stood in for.
    if (&Ui() == m_pUi.get())
        SetUiService(m_pInner);
    ShowAll();
}

bool CDisplayPacer::Pump(IUiService& inner)
{
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastPump < kInterval)
        return m_bLastPump;
    // Set before the pump as well: an event handled in it that pumps again does not nest.
    m_lastPump = now;
    ShowAll();
    m_bLastPump = inner.PumpMessages();
    m_lastPump = std::chrono::steady_clock::now();
    return m_bLastPump;
}

} // namespace quillon
