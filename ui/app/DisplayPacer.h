#pragma once
// A run on the window thread reports every file on the bus, thousands a second; a window that
// repainted for each of them spent far more time painting than the run spent copying. While a
// CDisplayPacer::CRun lives, the windows that watch the pacer keep what they hear instead of
// showing it, and the message pump (quillon::Ui().PumpMessages, which the windows call as they
// always did) runs at most once per interval: first every watcher shows what it kept, then the
// waiting window events (paints, clicks on Stop) are handled. A box the run shows, and the end of
// the run, bring every watcher up to date first, so the box stands over the lines before it.
//
// Window thread only, apart from the service it installs, which passes any other thread's calls
// straight through.

#include "platform/desktop/UiService.h"

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace quillon {

class CDisplayPacer {
public:
    // What a person sees as moving: ten and more updates a second.
    static constexpr std::chrono::milliseconds kInterval {60};

    static CDisplayPacer& Instance();

    // Paces the window thread's display from construction to destruction; nests.
    class CRun {
    public:
        CRun();
        ~CRun();
        CRun(const CRun&) = delete;
        CRun& operator=(const CRun&) = delete;
    };

    // TRUE on the window thread inside a CRun: a watcher keeps what it hears for its show function.
    bool IsPacing() const;
    // The watcher's show function brings its widgets up to what it kept; it must not pump.
    void Watch(const void* watcher, std::function<void()> show);
    void Unwatch(const void* watcher);
    // Every watcher shows what it kept, in the order they began watching.
    void ShowAll();

private:
    class CPacedUi;
    struct Watcher {
        const void* watcher;
        std::function<void()> show;
    };

    CDisplayPacer() = default;
    void Begin();
    void End();
    // The pacing service's pump on the window thread.
    bool Pump(IUiService& inner);

    std::vector<Watcher> m_watchers;
    int m_nDepth = 0;
    std::thread::id m_thread;
    std::unique_ptr<CPacedUi> m_pUi;
    IUiService* m_pInner = nullptr;
    std::chrono::steady_clock::time_point m_lastPump;
    bool m_bLastPump = true;
};

} // namespace quillon
