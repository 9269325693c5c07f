// Per-sender joining of search answer fragments.
#include "inventory/searchaccumulator.h"

CSearchAccumulator::CSearchAccumulator(std::size_t maxAnswerBytes, std::size_t maxSenders,
                                       std::size_t maxTotalBytes)
    : m_maxAnswerBytes(maxAnswerBytes),
      m_maxSenders(maxSenders == 0 ? 1 : maxSenders),
      m_maxTotalBytes(maxTotalBytes) {}

int CSearchAccumulator::Append(uint32_t senderAddress, uint16_t senderPort,
                               std::string_view fragment, bool isFinal, std::string* answer) {
    const uint64_t key = Key(senderAddress, senderPort);
    auto found = m_pending.find(key);
    if (found == m_pending.end()) {
        // A lone final fragment is a whole answer: no need to file it (nor to make room for it).
        if (isFinal) {
            if (fragment.size() > m_maxAnswerBytes) return kSearchFragmentOverflow;
            if (answer != nullptr) answer->assign(fragment);
            return kSearchFragmentComplete;
        }
        if (m_pending.size() >= m_maxSenders) Forget(m_pending.find(m_byUse.front()));
        found = m_pending.emplace(key, Pending{}).first;
        found->second.use = m_byUse.insert(m_byUse.end(), key);
    } else {
        m_byUse.splice(m_byUse.end(), m_byUse, found->second.use);
    }
    Pending& pending = found->second;

    const bool fits = !pending.discarding &&
                      pending.text.size() + fragment.size() <= m_maxAnswerBytes &&
                      MakeRoom(key, fragment.size());
    if (!fits) {
        if (isFinal) {
            Forget(found);
        } else {
            m_totalBytes -= pending.text.size();
            std::string().swap(pending.text);
            pending.discarding = true;
        }
        return kSearchFragmentOverflow;
    }
    pending.text.append(fragment);
    m_totalBytes += fragment.size();
    if (!isFinal) return kSearchFragmentPending;
    m_totalBytes -= pending.text.size();
    if (answer != nullptr) *answer = std::move(pending.text);
    pending.text.clear();  // counted off already
    Forget(found);
    return kSearchFragmentComplete;
}

void CSearchAccumulator::Clear() {
    m_pending.clear();
    m_byUse.clear();
    m_totalBytes = 0;
}

std::size_t CSearchAccumulator::PendingBytes(uint32_t senderAddress, uint16_t senderPort) const {
    auto found = m_pending.find(Key(senderAddress, senderPort));
    return found == m_pending.end() ? 0 : found->second.text.size();
}

void CSearchAccumulator::Forget(PendingMap::iterator entry) {
    if (entry == m_pending.end()) return;
    m_totalBytes -= entry->second.text.size();
    m_byUse.erase(entry->second.use);
    m_pending.erase(entry);
}

bool CSearchAccumulator::MakeRoom(uint64_t key, std::size_t bytes) {
    while (m_totalBytes + bytes > m_maxTotalBytes) {
        if (m_byUse.empty() || m_byUse.front() == key) return false;
        Forget(m_pending.find(m_byUse.front()));
    }
    return true;
}
