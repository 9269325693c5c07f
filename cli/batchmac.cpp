// MAC addresses as the operator writes them and as the devices spell them.
#include "batchoptions.h"
#include "inventory/device.h"

std::string NormalizeMac(const std::string& text) { return NormalizeMacAddress(text); }

std::string MacKey(const std::string& mac) {
    std::string key = NormalizeMac(mac);
    return key.empty() ? mac : key;
}
