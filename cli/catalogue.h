// The program's text catalogue as zobatch reads it: the window's res/i18n/zobatch_en.ts, turned
// into a table at build time (scripts/i18n-table.py), so that a text translated for the window
// is translated the same way on the command line. The Chinese text is the key; both sides stay
// available.
#pragma once

#include <cstddef>
#include <string_view>

struct SCatalogueEntry {
    const char* chinese;
    const char* english;  // null while its translation is unfinished
};

// Every message of the catalogue, sorted by the Chinese text's bytes.
const SCatalogueEntry* CatalogueEntries(std::size_t* count);
// The entry of a Chinese text; null when the catalogue has none.
const SCatalogueEntry* FindCatalogueEntry(std::string_view chinese);
// The finished English form of a Chinese text; null when there is none.
const char* CatalogueEnglish(std::string_view chinese);
