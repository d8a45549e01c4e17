#pragma once
// The targets an operation put, found again by the case-folded key of their paths
// (quillon::CaseFoldKey), so that a name a destination that ignores case reads as one put before
// is noticed. A put looks its target up once and is remembered where the look-up ended; a folder
// is folded once for its files. Each target is kept as its key, its folder (shared by the files of
// one folder) and its name, in a few flat arrays.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CPutTargets {
public:
    // Forgets every target and gives their memory back.
    void Clear();
    // Makes room for this many targets at once, so that the table is not built again as it grows.
    void Reserve(size_t targets);
    // The targets put before whose paths fold as path does, as they were put (most often none; a
    // key met by chance brings a path the caller tells apart, and path itself when it was put).
    void LookUp(const std::string& path, std::vector<std::string>& earlier);
    // Remembers path, the one looked up last, as put.
    void Remember(const std::string& path);

private:
    static constexpr uint32_t kFree = UINT32_MAX;
    struct Slot {
        uint64_t key = 0;
        uint32_t folder = kFree; // an index into m_folders; kFree: no target here
        uint32_t name = 0;       // where the name starts in m_names
    };
    size_t Home(uint64_t key) const;
    // The first free slot at or after the key's home.
    size_t FreeSlot(uint64_t key) const;
    // Twice the slots (at least `slots`), the targets put again in their homes.
    void Grow(size_t slots = 0);

    // Open addressing, a power of two of slots, at most three quarters of them taken.
    std::vector<Slot> m_slots;
    size_t m_taken = 0;
    unsigned m_shift = 64;
    std::vector<std::string> m_folders;
    // The names, each ended by a NUL (a name holds none).
    std::string m_names;
    // The folder of the last look-up, its key, and its index in m_folders once a file of it was
    // put; the key and the free slot the look-up ended on.
    std::string m_folder;
    uint64_t m_folderKey = 0;
    uint32_t m_folderIndex = kFree;
    uint64_t m_key = 0;
    size_t m_free = 0;
};
