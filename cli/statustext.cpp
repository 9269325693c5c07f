// The status texts zobatch prints, in the catalogue's English.
#include "statustext.h"

#include <cstring>

#include "catalogue.h"

namespace {

// A device's code without a text of its own: "错误码" and its number (batchoutput.cpp).
constexpr char kCodePrefix[] = "错误码";

}  // namespace

std::string EnglishStatusText(const std::string& status) {
    if (const char* english = CatalogueEnglish(status)) return english;
    const std::size_t n = std::strlen(kCodePrefix);
    if (status.size() > n && status.compare(0, n, kCodePrefix) == 0) {
        const char* prefix = CatalogueEnglish(kCodePrefix);
        if (prefix != nullptr) {
            std::string english(prefix);
            while (!english.empty() && english.back() == ' ') english.pop_back();
            return english + " " + status.substr(n);
        }
    }
    return status;
}
