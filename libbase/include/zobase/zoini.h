// CIniStream: reads INI-style text (section headers in brackets, key=value lines) from a file or
// a list of lines and answers typed lookups with defaults. It never writes a file.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "zobase_export.h"

// Not safe for two threads at once: even lookups move the current section.
//
// Lines: "#" in the first column makes a comment; "[" in the first column starts a section whose
// name runs to the first "]" (untrimmed); other lines need an "=", and give a key and a value,
// both trimmed of spaces (0x20 only). Entries before the first header are dropped. Names and
// keys may repeat: lookups find the first section of a name and the first entry of a key.
// The current section is where parsed entries go and also the one-section cache of lookups;
// the cache never offers a section that an earlier one of the same name hides.
// Copies are independent: a copy's current section is the same position in its own list.
class ZOBASE_API CIniStream {
public:
    CIniStream();
    // openFile(path); isOpen tells whether it worked.
    explicit CIniStream(const char* path);
    ~CIniStream();
    CIniStream(const CIniStream&) = default;
    CIniStream& operator=(const CIniStream&) = default;

    // Replaces the content with the file's lines (a "\r" before a line end is dropped, as a
    // text-mode read does). False for a null path or one that does not exist (content kept),
    // and for a file that exists but cannot be opened or read, a folder for one (content already
    // cleared).
    bool openFile(const char* path);
    bool isOpen() const;
    // Adds every non-empty string as a line to what is there, keeping the current section, so
    // lines without a header go into the section of the last lookup. Always true.
    bool setString(const std::vector<std::string>& lines);

    // Each gives the default for a null section or key, a missing section or key, or an empty
    // value. Numbers are read as atoi/atol/atof read them.
    int readValue(const char* section, const char* key, int defaultValue);
    long readValue(const char* section, const char* key, long defaultValue);
    float readValue(const char* section, const char* key, float defaultValue);
    double readValue(const char* section, const char* key, double defaultValue);
    // The value's text, owned by this object and valid until it changes or is destroyed.
    const char* readValue(const char* section, const char* key, const char* defaultValue);
    // Decimal digits only (a leading "-" when longer than one character): true unless the
    // number is 0. Anything else, "true" and "false" included, gives the default.
    bool readValue(const char* section, const char* key, bool defaultValue);

protected:
    void parseContext(const std::string& line);
    static void trimContext(std::string& text);
    // The raw value or null; makes the section found current (a one-section cache).
    const char* read(const char* section, const char* key);

private:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> entries;
    };
    static constexpr size_t kNoSection = static_cast<size_t>(-1);

    const char* valueOrNull(const char* section, const char* key);

    bool m_opened = false;
    std::vector<Section> m_sections;
    size_t m_current = kNoSection;
    bool m_currentIsFirst = true;  // no earlier section has the current section's name
};
