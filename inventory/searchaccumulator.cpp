// Per-sender joining of search answer fragments.
#include "inventory/searchaccumulator.h"

CSearchAccumulator::CSearchAccumulator(std::size_t maxAnswerBytes, std::size_t maxTotalBytes)
    : m_maxAnswerBytes(maxAnswerBytes), m_maxTotalBytes(maxTotalBytes) {}

int CSearchAccumulator::Append(uint32_t senderAddress, uint16_t senderPort,
                               std::string_view fragment, bool isFinal, std::string* answer) {
    const uint64_t key = Key(senderAddress, senderPort);
    uint32_t slot = kNone;
    if (!m_index.empty()) {
        auto found = m_index.find(key);
        if (found != m_index.end()) slot = found->second;
    }
    if (slot == kNone) {
        // A lone final fragment is a whole answer: no need to file it (nor to make room for it).
        if (isFinal) {
            if (fragment.size() > m_maxAnswerBytes) return kSearchFragmentOverflow;
            if (answer != nullptr) answer->assign(fragment);
            return kSearchFragmentComplete;
        }
        // Without room even for the bookkeeping the sender cannot be followed at all.
        if (!MakeRoom(kNone, kSenderCost)) return kSearchFragmentOverflow;
        slot = Take(key);
    } else if (slot != m_newest) {
        Unlink(slot);
        LinkNewest(slot);
    }

    if (m_slots[slot].discarding ||
        m_slots[slot].text.size() + fragment.size() > m_maxAnswerBytes ||
        !MakeRoom(slot, fragment.size())) {
        Slot& s = m_slots[slot];
        if (isFinal) {
            Forget(slot);
        } else if (!s.discarding) {
            m_totalBytes -= s.text.size();
            std::string().swap(s.text);
            s.discarding = true;
        }
        return kSearchFragmentOverflow;
    }
    Slot& s = m_slots[slot];
    s.text.append(fragment);
    m_totalBytes += fragment.size();
    if (!isFinal) return kSearchFragmentPending;
    m_totalBytes -= s.text.size();
    if (answer != nullptr) answer->swap(s.text);
    s.text.clear();  // counted off already
    Forget(slot);
    return kSearchFragmentComplete;
}

void CSearchAccumulator::Clear() {
    m_index = {};
    m_slots = {};
    m_free = {};
    m_idlest = m_newest = kNone;
    m_totalBytes = 0;
    m_evicted = 0;
}

std::size_t CSearchAccumulator::PendingBytes(uint32_t senderAddress, uint16_t senderPort) const {
    auto found = m_index.find(Key(senderAddress, senderPort));
    return found == m_index.end() ? 0 : m_slots[found->second].text.size();
}

uint32_t CSearchAccumulator::Take(uint64_t key) {
    uint32_t slot;
    if (!m_free.empty()) {
        slot = m_free.back();
        m_free.pop_back();
    } else {
        slot = static_cast<uint32_t>(m_slots.size());
        m_slots.emplace_back();
    }
    Slot& s = m_slots[slot];
    s.key = key;
    s.discarding = false;
    m_index.emplace(key, slot);
    LinkNewest(slot);
    m_totalBytes += kSenderCost;
    return slot;
}

void CSearchAccumulator::Forget(uint32_t slot) {
    Slot& s = m_slots[slot];
    m_totalBytes -= s.text.size() + kSenderCost;
    std::string().swap(s.text);  // a forgotten sender keeps no memory
    Unlink(slot);
    m_index.erase(s.key);
    m_free.push_back(slot);
}

void CSearchAccumulator::Unlink(uint32_t slot) {
    Slot& s = m_slots[slot];
    if (s.older != kNone) {
        m_slots[s.older].newer = s.newer;
    } else {
        m_idlest = s.newer;
    }
    if (s.newer != kNone) {
        m_slots[s.newer].older = s.older;
    } else {
        m_newest = s.older;
    }
    s.older = s.newer = kNone;
}

void CSearchAccumulator::LinkNewest(uint32_t slot) {
    Slot& s = m_slots[slot];
    s.older = m_newest;
    s.newer = kNone;
    if (m_newest != kNone) {
        m_slots[m_newest].newer = slot;
    } else {
        m_idlest = slot;
    }
    m_newest = slot;
}

bool CSearchAccumulator::MakeRoom(uint32_t keep, std::size_t bytes) {
    while (m_totalBytes + bytes > m_maxTotalBytes) {
        if (m_idlest == kNone || m_idlest == keep) return false;
        Forget(m_idlest);
        ++m_evicted;
    }
    return true;
}
