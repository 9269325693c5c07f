// Per-sender joining of search answer fragments.
#include "inventory/searchaccumulator.h"

CSearchAccumulator::CSearchAccumulator(std::size_t maxAnswerBytes, std::size_t maxSenders)
    : m_maxAnswerBytes(maxAnswerBytes), m_maxSenders(maxSenders == 0 ? 1 : maxSenders) {}

int CSearchAccumulator::Append(uint32_t senderAddress, uint16_t senderPort,
                               std::string_view fragment, bool isFinal, std::string* answer) {
    const uint64_t key = Key(senderAddress, senderPort);
    auto found = m_pending.find(key);
    if (found == m_pending.end()) {
        // A lone final fragment is a whole answer: no need to file it at all.
        if (isFinal && fragment.size() <= m_maxAnswerBytes) {
            if (answer != nullptr) answer->assign(fragment);
            return kSearchFragmentComplete;
        }
        if (m_pending.size() >= m_maxSenders) EvictIdlest();
        found = m_pending.emplace(key, Pending{}).first;
    }
    Pending& pending = found->second;
    pending.lastUse = ++m_clock;

    if (pending.discarding || pending.text.size() + fragment.size() > m_maxAnswerBytes) {
        if (isFinal) {
            m_pending.erase(found);
        } else {
            pending.discarding = true;
            std::string().swap(pending.text);
        }
        return kSearchFragmentOverflow;
    }
    pending.text.append(fragment);
    if (!isFinal) return kSearchFragmentPending;
    if (answer != nullptr) *answer = std::move(pending.text);
    m_pending.erase(found);
    return kSearchFragmentComplete;
}

void CSearchAccumulator::Clear() {
    m_pending.clear();
}

std::size_t CSearchAccumulator::PendingBytes(uint32_t senderAddress, uint16_t senderPort) const {
    auto found = m_pending.find(Key(senderAddress, senderPort));
    return found == m_pending.end() ? 0 : found->second.text.size();
}

void CSearchAccumulator::EvictIdlest() {
    auto idlest = m_pending.end();
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        if (idlest == m_pending.end() || it->second.lastUse < idlest->second.lastUse) idlest = it;
    }
    if (idlest != m_pending.end()) m_pending.erase(idlest);
}
