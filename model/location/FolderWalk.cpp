#include "model/location/FolderWalk.h"

#include "model/location/FileFilter.h"
#include "model/location/FilePath.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

// What a folder that cannot be listed is reported with.
std::string UnlistedReason(int error)
{
    return error != 0 ? std::strerror(error) : "the folder cannot be read";
}

// The folder the system knows the walk's root by, and the share prefix ("\\server\share\dir\")
// of its entries' paths when the user named it by a share path. FALSE when no folder of this
// system holds it.
bool ResolveRoot(const std::string& path, std::string& folder, std::string& prefix)
{
    if (!ToSystemPath(path, folder))
        return false;
    // Entries below a share keep share paths, as the user named the folder.
    prefix.clear();
    if (IsSharePathText(path)) {
        prefix = path;
        while (prefix.size() > 2 && (prefix.back() == '\\' || prefix.back() == '/'))
            prefix.pop_back();
        prefix += "\\";
    }
    return true;
}

// Lists the folder the system knows as listedFolder. With a share prefix the entries' paths are
// share paths made of the prefix and the entry names, so that every later operation on them goes
// through the share resolver again.
void WalkEntries(const std::string& listedFolder, const std::string& shownFolder, const std::string& sharePrefix,
    const CFileFilter* filter, int depth, int maxDepth,
    const std::function<bool(const quillon::FolderEntry&, int)>& visit, const FolderWalkFailure& unlisted)
{
    if (depth >= maxDepth)
        return;
    std::vector<quillon::FolderEntry> entries;
    errno = 0;
    if (!quillon::ListFolder(listedFolder, entries)) {
        const int error = errno;
        // A source that is one file is walked too: it has no entries, and nothing failed.
        if (depth == 0 && error == ENOTDIR)
            return;
        if (unlisted)
            unlisted(shownFolder, UnlistedReason(error));
        return;
    }
    for (quillon::FolderEntry& entry : entries) {
        const std::string localPath = entry.fullPath;
        if (!sharePrefix.empty())
            entry.fullPath = sharePrefix + entry.name;
        if (filter && filter->IsExcluded(entry))
            continue;
        // ListFolder never reports a link as a folder, so a link loop is never entered.
        if (visit(entry, depth) && entry.isFolder)
            WalkEntries(localPath, entry.fullPath, sharePrefix.empty() ? std::string() : entry.fullPath + "\\", filter,
                depth + 1, maxDepth, visit, unlisted);
    }
}

// The walk of WalkFolderTreeOnThreads. Each folder of the tree is a Folder, made when its parent
// was listed and freed once the calling thread has visited it; the folders waiting to be listed
// are kept in walk order, so the threads list first what the calling thread comes to first. The
// calling thread lists a folder itself when no thread has taken it yet, and waits only for a
// folder a thread is listing.
class CThreadedWalk {
public:
    using Visit = std::function<void(quillon::FolderEntry&, int)>;

    CThreadedWalk(const CFileFilter* filter, int maxDepth, const Visit& visit, const FolderWalkFailure& unlisted,
        unsigned maxThreads)
        : m_filter(filter), m_maxDepth(maxDepth), m_visit(visit), m_unlisted(unlisted), m_maxThreads(maxThreads)
    {
    }
    // Also when a visit throws: the threads are ended before the folders they may hold go.
    ~CThreadedWalk() { StopThreads(); }
    CThreadedWalk(const CThreadedWalk&) = delete;
    CThreadedWalk& operator=(const CThreadedWalk&) = delete;

    void Run(const std::string& listedFolder, const std::string& shownFolder, const std::string& sharePrefix)
    {
        if (m_maxDepth <= 0)
            return;
        m_pRoot = std::make_unique<Folder>();
        m_pRoot->listedPath = listedFolder;
        m_pRoot->shownPath = shownFolder;
        m_pRoot->sharePrefix = sharePrefix;
        WalkFolder(*m_pRoot);
        StopThreads();
    }

private:
    enum class State { Waiting, Listing, Listed, Failed, Retry };
    struct Folder {
        std::string listedPath; // as the system knows it
        std::string shownPath;  // as the entries name it; empty when the same
        std::string sharePrefix;
        int depth = 0;
        // The indexes of the entries leading to it from the root: the walk order of the folders.
        std::vector<uint32_t> place;
        State state = State::Waiting;
        int error = 0;
        std::vector<quillon::FolderEntry> entries;
        // The sub-folders to walk, in the order of their entries.
        std::vector<std::unique_ptr<Folder>> subFolders;

        const std::string& Shown() const { return shownPath.empty() ? listedPath : shownPath; }
    };
    struct WalkOrder {
        bool operator()(const Folder* a, const Folder* b) const { return a->place < b->place; }
    };

    // Folders listed ahead whose entries the calling thread has not come to: beyond this many
    // entries the threads wait, so that the listing held twice over stays small.
    static constexpr size_t kEntriesAhead = 8192;

    // Lists one folder into folder.entries and folder.subFolders (no lock held: the folder is the
    // lister's alone). FALSE, with folder.error, when it cannot be listed.
    bool List(Folder& folder) const
    {
        folder.entries.clear();
        folder.subFolders.clear();
        errno = 0;
        if (!quillon::ListFolder(folder.listedPath, folder.entries)) {
            folder.error = errno;
            folder.entries.clear();
            return false;
        }
        const bool enter = folder.depth + 1 < m_maxDepth;
        size_t kept = 0;
        for (quillon::FolderEntry& entry : folder.entries) {
            std::string localPath;
            if (!folder.sharePrefix.empty()) {
                localPath = std::move(entry.fullPath);
                entry.fullPath = folder.sharePrefix + entry.name;
            }
            if (m_filter && m_filter->IsExcluded(entry))
                continue;
            // ListFolder never reports a link as a folder, so a link loop is never entered.
            if (enter && entry.isFolder) {
                auto sub = std::make_unique<Folder>();
                if (folder.sharePrefix.empty()) {
                    sub->listedPath = entry.fullPath;
                } else {
                    sub->listedPath = std::move(localPath);
                    sub->shownPath = entry.fullPath;
                    sub->sharePrefix = entry.fullPath + "\\";
                }
                sub->depth = folder.depth + 1;
                sub->place.reserve(folder.place.size() + 1);
                sub->place = folder.place;
                sub->place.push_back(uint32_t(kept));
                folder.subFolders.push_back(std::move(sub));
            }
            if (&folder.entries[kept] != &entry)
                folder.entries[kept] = std::move(entry);
            ++kept;
        }
        folder.entries.erase(folder.entries.begin() + std::ptrdiff_t(kept), folder.entries.end());
        return true;
    }

    // Lists the folder (taken for listing, its state Listing) and tells the others what came of
    // it. retry: a want of descriptors or memory is only noted, for the calling thread to list it
    // again once the threads are gone.
    void ListAndPublish(Folder& folder, bool retry)
    {
        State outcome = State::Failed;
        try {
            if (List(folder))
                outcome = State::Listed;
            else if (retry && (folder.error == EMFILE || folder.error == ENFILE))
                outcome = State::Retry;
        } catch (...) {
            if (!retry)
                throw;
            // No room for the listing on this thread: the calling thread tries again, alone.
            outcome = State::Retry;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        size_t added = 0;
        if (outcome == State::Listed) {
            try {
                for (const auto& sub : folder.subFolders) {
                    m_waiting.insert(sub.get());
                    ++added;
                }
            } catch (...) {
                for (const auto& sub : folder.subFolders)
                    m_waiting.erase(sub.get());
                if (!retry)
                    throw;
                outcome = State::Retry;
                added = 0;
            }
        }
        if (outcome == State::Retry) {
            folder.entries.clear();
            folder.subFolders.clear();
            // The other threads stop too: what is left is listed on the calling thread.
            m_bHalted = true;
            m_wakeThreads.notify_all();
        } else {
            m_entriesAhead += folder.entries.size();
            for (size_t i = 0; i < added && i < m_idleThreads; ++i)
                m_wakeThreads.notify_one();
        }
        folder.state = outcome;
        if (m_pAwaited == &folder)
            m_wakeCaller.notify_one();
    }

    // Visits the folder's entries, walking each sub-folder right after its entry. The sub-folders
    // stay with their parent, not on this stack, so that no thread is left listing a freed one
    // when a visit throws.
    void WalkFolder(Folder& folder)
    {
        Await(folder);
        if (folder.state == State::Failed) {
            // A source that is one file is walked too: it has no entries, and nothing failed.
            if (m_unlisted && !(folder.depth == 0 && folder.error == ENOTDIR))
                m_unlisted(folder.Shown(), UnlistedReason(folder.error));
            return;
        }
        std::vector<quillon::FolderEntry> entries = std::move(folder.entries);
        size_t next = 0;
        for (size_t i = 0; i < entries.size(); ++i) {
            m_visit(entries[i], folder.depth);
            if (next < folder.subFolders.size() && folder.subFolders[next]->place.back() == i) {
                WalkFolder(*folder.subFolders[next]);
                folder.subFolders[next].reset();
                ++next;
            }
        }
    }

    // Makes sure the folder is listed: lists it here when no thread has taken it, else waits for
    // the thread that has. A folder a thread could not open for want of descriptors is listed
    // again here once every thread is gone.
    void Await(Folder& folder)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const bool here = folder.state == State::Waiting;
        if (here) {
            m_waiting.erase(&folder);
            folder.state = State::Listing;
        }
        StartThreads(lock);
        if (here) {
            lock.unlock();
            // With threads about, a want of descriptors may be theirs: it is met as theirs is.
            ListAndPublish(folder, !m_threads.empty());
            lock.lock();
        } else {
            m_pAwaited = &folder;
            while (folder.state == State::Listing)
                m_wakeCaller.wait(lock);
            m_pAwaited = nullptr;
        }
        if (folder.state == State::Retry) {
            lock.unlock();
            StopThreads();
            folder.state = State::Listing;
            ListAndPublish(folder, false);
            lock.lock();
        }
        // Its entries are the calling thread's now: the threads may list further ahead.
        const size_t before = m_entriesAhead;
        m_entriesAhead -= folder.entries.size();
        if (before >= kEntriesAhead && m_entriesAhead < kEntriesAhead && m_idleThreads > 0)
            m_wakeThreads.notify_all();
    }

    // Starts threads while more folders wait than the threads at hand would take, up to the most
    // allowed. A thread that cannot be started leaves the rest to the calling thread.
    void StartThreads(std::unique_lock<std::mutex>& lock)
    {
        while (!m_bHalted && !m_bNoMoreThreads && m_threads.size() < m_maxThreads
               && m_waiting.size() > m_idleThreads + m_startingThreads) {
            ++m_startingThreads;
            lock.unlock();
            try {
                m_threads.emplace_back([this] { ListAhead(); });
            } catch (...) {
                lock.lock();
                --m_startingThreads;
                m_bNoMoreThreads = true;
                return;
            }
            lock.lock();
        }
    }

    // A thread's work: the first waiting folder in walk order, while the calling thread is not
    // too far behind.
    void ListAhead()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        --m_startingThreads;
        for (;;) {
            while (!m_bHalted && (m_waiting.empty() || m_entriesAhead >= kEntriesAhead)) {
                ++m_idleThreads;
                m_wakeThreads.wait(lock);
                --m_idleThreads;
            }
            if (m_bHalted)
                return;
            Folder* folder = *m_waiting.begin();
            m_waiting.erase(m_waiting.begin());
            folder->state = State::Listing;
            lock.unlock();
            ListAndPublish(*folder, true);
            lock.lock();
        }
    }

    // Ends every thread, none to be started again: each finishes the folder at hand first. Only
    // the calling thread starts and ends them.
    void StopThreads()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bHalted = true;
            m_wakeThreads.notify_all();
        }
        for (std::thread& thread : m_threads)
            thread.join();
        m_threads.clear();
    }

    const CFileFilter* m_filter;
    const int m_maxDepth;
    const Visit& m_visit;
    const FolderWalkFailure& m_unlisted;
    const unsigned m_maxThreads;

    std::mutex m_mutex;
    std::condition_variable m_wakeThreads;
    std::condition_variable m_wakeCaller;
    std::set<Folder*, WalkOrder> m_waiting;
    const Folder* m_pAwaited = nullptr;
    size_t m_entriesAhead = 0;
    size_t m_idleThreads = 0;
    size_t m_startingThreads = 0;
    bool m_bHalted = false;
    bool m_bNoMoreThreads = false;
    // Freed after the threads are ended.
    std::unique_ptr<Folder> m_pRoot;
    std::vector<std::thread> m_threads;
};

} // namespace

void WalkFolderTree(const std::string& path, const CFileFilter* filter, int maxDepth,
    const std::function<bool(const quillon::FolderEntry& entry, int depth)>& visit,
    const FolderWalkFailure& unlisted)
{
    std::string folder;
    std::string prefix;
    if (!ResolveRoot(path, folder, prefix)) {
        if (unlisted)
            unlisted(path, "no folder of this system holds it");
        return;
    }
    WalkEntries(folder, path, prefix, filter, 0, maxDepth, visit, unlisted);
}

void WalkFolderTreeOnThreads(const std::string& path, const CFileFilter* filter, int maxDepth,
    const std::function<void(quillon::FolderEntry& entry, int depth)>& visit,
    const FolderWalkFailure& unlisted, unsigned maxThreads)
{
    std::string folder;
    std::string prefix;
    if (!ResolveRoot(path, folder, prefix)) {
        if (unlisted)
            unlisted(path, "no folder of this system holds it");
        return;
    }
    CThreadedWalk(filter, maxDepth, visit, unlisted, std::min(maxThreads, kFolderWalkThreads)).Run(folder, path, prefix);
}
