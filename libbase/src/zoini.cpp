// CIniStream: the INI text reader of libzoBase.
#include "zobase/zoini.h"

#include <stdio.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

CIniStream::CIniStream() = default;

CIniStream::CIniStream(const char* path) {
    openFile(path);
}

CIniStream::~CIniStream() = default;

bool CIniStream::openFile(const char* path) {
    if (path == nullptr || access(path, F_OK) != 0) {
        return false;
    }
    m_sections.clear();
    m_current = kNoSection;
    FILE* file = fopen(path, "re");
    if (file == nullptr) {
        return false;
    }
    char* line = nullptr;
    size_t capacity = 0;
    ssize_t length;
    while ((length = getline(&line, &capacity, file)) >= 0) {
        while (length > 0 && line[length - 1] == '\n') {
            --length;
        }
        if (length > 0 && line[length - 1] == '\r') {
            --length;
        }
        if (length > 0) {
            parseContext(std::string(line, static_cast<size_t>(length)));
        }
    }
    free(line);
    // A read error (a folder opens but cannot be read) is a failure, not an empty file.
    const bool readFailed = ferror(file) != 0;
    fclose(file);
    if (readFailed) {
        m_sections.clear();
        m_current = kNoSection;
        return false;
    }
    m_opened = true;
    return true;
}

bool CIniStream::isOpen() const {
    return m_opened;
}

bool CIniStream::setString(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        if (!line.empty()) {
            parseContext(line);
        }
    }
    m_opened = true;
    return true;
}

void CIniStream::parseContext(const std::string& line) {
    if (line.empty() || line[0] == '#') {
        return;
    }
    if (line[0] == '[') {
        const size_t close = line.find(']', 1);
        Section section;
        section.name = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        // A later section of a name already used is never found by lookups: the cache must not
        // offer it either.
        m_currentIsFirst = true;
        for (const Section& earlier : m_sections) {
            if (earlier.name == section.name) {
                m_currentIsFirst = false;
                break;
            }
        }
        m_sections.push_back(std::move(section));
        m_current = m_sections.size() - 1;
        return;
    }
    const size_t equals = line.find('=');
    if (equals == std::string::npos || m_current == kNoSection) {
        return;
    }
    std::string key = line.substr(0, equals);
    std::string value = line.substr(equals + 1);
    trimContext(key);
    trimContext(value);
    m_sections[m_current].entries.emplace_back(std::move(key), std::move(value));
}

void CIniStream::trimContext(std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    text.erase(text.find_last_not_of(' ') + 1);
    text.erase(0, first);
}

const char* CIniStream::read(const char* section, const char* key) {
    if (section == nullptr || key == nullptr) {
        return nullptr;
    }
    if (m_current == kNoSection || !m_currentIsFirst || m_sections[m_current].name != section) {
        size_t found = kNoSection;
        for (size_t i = 0; i < m_sections.size(); ++i) {
            if (m_sections[i].name == section) {
                found = i;
                break;
            }
        }
        if (found == kNoSection) {
            return nullptr;
        }
        m_current = found;
        m_currentIsFirst = true;
    }
    for (const auto& entry : m_sections[m_current].entries) {
        if (entry.first == key) {
            return entry.second.c_str();
        }
    }
    return nullptr;
}

const char* CIniStream::valueOrNull(const char* section, const char* key) {
    const char* value = read(section, key);
    return (value != nullptr && value[0] != '\0') ? value : nullptr;
}

int CIniStream::readValue(const char* section, const char* key, int defaultValue) {
    const char* value = valueOrNull(section, key);
    return value != nullptr ? atoi(value) : defaultValue;
}

long CIniStream::readValue(const char* section, const char* key, long defaultValue) {
    const char* value = valueOrNull(section, key);
    return value != nullptr ? atol(value) : defaultValue;
}

float CIniStream::readValue(const char* section, const char* key, float defaultValue) {
    const char* value = valueOrNull(section, key);
    return value != nullptr ? static_cast<float>(atof(value)) : defaultValue;
}

double CIniStream::readValue(const char* section, const char* key, double defaultValue) {
    const char* value = valueOrNull(section, key);
    return value != nullptr ? atof(value) : defaultValue;
}

const char* CIniStream::readValue(const char* section, const char* key, const char* defaultValue) {
    const char* value = valueOrNull(section, key);
    return value != nullptr ? value : defaultValue;
}

bool CIniStream::readValue(const char* section, const char* key, bool defaultValue) {
    const char* value = valueOrNull(section, key);
    if (value == nullptr) {
        return defaultValue;
    }
    const size_t length = std::strlen(value);
    size_t i = (value[0] == '-' && length > 1) ? 1 : 0;
    for (size_t k = i; k < length; ++k) {
        if (value[k] < '0' || value[k] > '9') {
            return defaultValue;
        }
    }
    for (; i < length; ++i) {
        if (value[i] != '0') {
            return true;  // the number is not 0 (no overflow possible this way)
        }
    }
    return false;
}
