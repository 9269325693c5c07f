// The generated catalogue table and its look-up.
#include "catalogue.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr SCatalogueEntry kEntries[] = {
#include "catalogue_en.inc"
};

}  // namespace

const SCatalogueEntry* CatalogueEntries(std::size_t* count) {
    if (count != nullptr) *count = std::size(kEntries);
    return kEntries;
}

const SCatalogueEntry* FindCatalogueEntry(std::string_view chinese) {
    // Sorted by bytes, as std::string_view compares.
    const auto* end = std::end(kEntries);
    const auto* at = std::lower_bound(
        std::begin(kEntries), end, chinese,
        [](const SCatalogueEntry& e, std::string_view key) { return std::string_view(e.chinese) < key; });
    return at != end && std::string_view(at->chinese) == chinese ? at : nullptr;
}

const char* CatalogueEnglish(std::string_view chinese) {
    const SCatalogueEntry* entry = FindCatalogueEntry(chinese);
    return entry != nullptr ? entry->english : nullptr;
}
