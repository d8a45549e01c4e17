/*
 * Keeps the put targets in a hash table with open addressing, collisions walked slot by slot from
 * the key's home. Remember needs the LookUp of the same path just before it, because it reuses the
 * folder, key and free slot that LookUp left behind. Every slot with an equal key is gathered;
 * telling true matches apart is the caller's work.
 */
#include "engine/local/PutTargets.h"

#include "platform/text/CaseFold.h"

#include <algorithm>

void CPutTargets::Clear()
{
    *this = CPutTargets();
}

// m_shift is 64 less log2 of the slot count, so with 1024 slots the top 10 bits give a slot from 0
// to 1023.
size_t CPutTargets::Home(uint64_t key) const
{
    // The multiply spreads every bit of the key into the top ones, which pick the slot.
    return size_t((key * 0x9e3779b97f4a7c15ull) >> m_shift);
}

size_t CPutTargets::FreeSlot(uint64_t key) const
{
    const size_t mask = m_slots.size() - 1;
    size_t at = Home(key);
    while (m_slots[at].folder != kFree)
        at = (at + 1) & mask;
    return at;
}

void CPutTargets::LookUp(const std::string& path, std::vector<std::string>& earlier)
{
    earlier.clear();
    const size_t slash = path.rfind('/');
    const size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    // A folder is folded again only when it changes. Its index is reset, so a folder met again
    // after another is stored once more.
    if (m_folder.size() != nameAt || path.compare(0, nameAt, m_folder) != 0) {
        m_folder.assign(path, 0, nameAt);
        m_folderKey = quillon::CaseFoldKey(m_folder);
        m_folderIndex = kFree;
    }
    m_key = quillon::CaseFoldKey(std::string_view(path).substr(nameAt), m_folderKey);
    if (m_slots.empty())
        return;
    const size_t mask = m_slots.size() - 1;
    size_t at = Home(m_key);
    for (; m_slots[at].folder != kFree; at = (at + 1) & mask)
        if (m_slots[at].key == m_key)
            earlier.push_back(m_folders[m_slots[at].folder] + (m_names.c_str() + m_slots[at].name));
    // A free slot always ends the walk, since at most three quarters are taken; Remember writes
    // there.
    m_free = at;
}

void CPutTargets::Remember(const std::string& path)
{
    const size_t nameAt = m_folder.size();
    // Offsets past 32 bits (some 200 million names) are not kept: such a target goes unchecked.
    if (m_names.size() + (path.size() - nameAt) + 1 >= kFree || m_folders.size() >= kFree)
        return;
    if (m_folderIndex == kFree) {
        m_folderIndex = uint32_t(m_folders.size());
        m_folders.push_back(m_folder);
    }
    // With 1024 slots, the 769th target makes the table grow: 769 × 4 = 3076 > 3072. The old free
    // slot is then found again in the new table.
    if ((m_taken + 1) * 4 > m_slots.size() * 3) {
        Grow();
        m_free = FreeSlot(m_key);
    }
    m_slots[m_free] = Slot {m_key, m_folderIndex, uint32_t(m_names.size())};
    m_names.append(path, nameAt, std::string::npos);
    m_names.push_back('\0');
    ++m_taken;
}

void CPutTargets::Reserve(size_t targets)
{
    size_t slots = 1024;
    // For 2000 targets: 1024 and 2048 slots are too few, so 4096 slots are made.
    while (slots * 3 < targets * 4)
        slots *= 2;
    if (slots > m_slots.size())
        Grow(slots);
}

void CPutTargets::Grow(size_t atLeast)
{
    std::vector<Slot> slots;
    slots.swap(m_slots);
    const size_t size = std::max(atLeast, slots.empty() ? size_t(1024) : slots.size() * 2);
    m_slots.resize(size);
    m_shift = 64;
    for (size_t s = size; s > 1; s >>= 1)
        --m_shift;
    for (const Slot& slot : slots)
        if (slot.folder != kFree)
            m_slots[FreeSlot(slot.key)] = slot;
}
