// The device store: every record found since the last refresh, in arrival order, once per MAC
// address, owned here, at most a fixed number of them. Lookup by MAC is by hash. Qt-free.
#pragma once

#include <zobase/zosynchronize.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "inventory/device.h"

enum DeviceStoreResult : int {
    kDeviceStoreAppended = 0,
    kDeviceStoreDuplicate = 1,  // a record with that MAC is stored already; the new one destroyed
    kDeviceStoreFull = 2,       // the store holds its maximum already; the new one destroyed
    kDeviceStoreInvalid = -1,   // no record given
};

// Thread safety: every member takes the store's recursive mutex itself. A caller that needs a
// consistent picture over several calls (a page, a filter, numbering then appending) holds
// Mutex() around them. Record pointers stay valid until Clear() or the store's destruction.
class CDeviceStore {
public:
    // Far above any real LAN segment, so that only a flood of made-up answers (any host of the
    // segment can send them) ever reaches it: a /16 full of panels still fits.
    static constexpr std::size_t kDefaultMaxDevices = 65536;

    explicit CDeviceStore(std::size_t maxDevices = kDefaultMaxDevices) : m_maxDevices(maxDevices) {}
    ~CDeviceStore();
    CDeviceStore(const CDeviceStore&) = delete;
    CDeviceStore& operator=(const CDeviceStore&) = delete;

    ZOMutex& Mutex() const { return m_mutex; }

    // Destroys every record.
    void Clear();
    // The number a record created now gets: store size + 1.
    int32_t NextNumber() const;
    // Takes the record over. A duplicate MAC (exact, case-sensitive) keeps the stored record,
    // a full store keeps what it holds; either way the new record is destroyed. The discovery
    // refuses both before it numbers a record, so its records are always taken.
    int Append(std::unique_ptr<SVelmoraDevice> device);

    std::size_t Size() const;
    bool Empty() const { return Size() == 0; }
    std::size_t MaxDevices() const { return m_maxDevices; }
    // A smaller bound, so a test can fill the store with a few answers; records held stay.
    void SetMaxDevices(std::size_t maxDevices) { m_maxDevices = maxDevices; }
    bool Full() const { return Size() >= m_maxDevices; }
    // Null beyond the end.
    SVelmoraDevice* At(std::size_t index) const;
    // Null when no record has that MAC.
    SVelmoraDevice* FindByMac(std::string_view mac) const;

private:
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };
    std::size_t m_maxDevices;
    mutable ZOMutex m_mutex;
    std::vector<std::unique_ptr<SVelmoraDevice>> m_records;
    std::unordered_map<std::string, SVelmoraDevice*, TextHash, std::equal_to<>> m_byMac;
};
