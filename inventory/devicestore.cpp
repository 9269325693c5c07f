// The device store.
#include "inventory/devicestore.h"

CDeviceStore::~CDeviceStore() {
    Clear();
}

void CDeviceStore::Clear() {
    ZOSmartLock lock(&m_mutex);
    m_byMac.clear();
    m_records.clear();
}

int32_t CDeviceStore::NextNumber() const {
    ZOSmartLock lock(&m_mutex);
    return static_cast<int32_t>(m_records.size()) + 1;
}

int CDeviceStore::Append(std::unique_ptr<SVelmoraDevice> device) {
    if (!device) return kDeviceStoreInvalid;
    ZOSmartLock lock(&m_mutex);
    if (m_records.size() >= m_maxDevices) {
        return m_byMac.count(device->netWorkMacAddress) != 0 ? kDeviceStoreDuplicate
                                                             : kDeviceStoreFull;
    }
    auto [slot, added] = m_byMac.try_emplace(device->netWorkMacAddress, device.get());
    if (!added) return kDeviceStoreDuplicate;  // the unique_ptr destroys the newcomer
    m_records.push_back(std::move(device));
    return kDeviceStoreAppended;
}

std::size_t CDeviceStore::Size() const {
    ZOSmartLock lock(&m_mutex);
    return m_records.size();
}

SVelmoraDevice* CDeviceStore::At(std::size_t index) const {
    ZOSmartLock lock(&m_mutex);
    return index < m_records.size() ? m_records[index].get() : nullptr;
}

SVelmoraDevice* CDeviceStore::FindByMac(std::string_view mac) const {
    ZOSmartLock lock(&m_mutex);
    auto found = m_byMac.find(mac);
    return found == m_byMac.end() ? nullptr : found->second;
}
