// MAC addresses as the operator writes them and as the devices spell them.
#include <algorithm>
#include <cctype>

#include "batchoptions.h"

std::string NormalizeMac(const std::string& text) {
    std::string hex;
    char separator = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (std::isxdigit(c)) {
            hex.push_back(static_cast<char>(std::toupper(c)));
        } else if ((c == ':' || c == '-') && hex.size() % 2 == 0 && !hex.empty() &&
                   (separator == 0 || separator == static_cast<char>(c))) {
            separator = static_cast<char>(c);  // one kind, between every pair
        } else {
            return std::string();
        }
    }
    const std::size_t separators =
        separator == 0 ? 0 : static_cast<std::size_t>(std::count(text.begin(), text.end(), separator));
    if (hex.size() != 12 || (separator != 0 && separators != 5)) return std::string();
    std::string mac;
    for (std::size_t i = 0; i < 12; i += 2) {
        if (!mac.empty()) mac.push_back(':');
        mac.append(hex, i, 2);
    }
    return mac;
}

std::string MacKey(const std::string& mac) {
    std::string key = NormalizeMac(mac);
    return key.empty() ? mac : key;
}
