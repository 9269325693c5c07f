// A locale whose decimal point is a comma, for tests that the wire text ignores the process's
// locale. A fresh machine has none installed: one is compiled from the system's locale sources
// into a folder of the test's own and found through LOCPATH.
#pragma once

#include <clocale>
#include <cstdlib>
#include <stdlib.h>
#include <string>

class CDecimalCommaLocale {
public:
    // Sets LC_NUMERIC to such a locale; Name() is null when none could be had.
    CDecimalCommaLocale() {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"}) {
            if (std::setlocale(LC_NUMERIC, name) != nullptr) {
                m_name = name;
                return;
            }
        }
        char folder[] = "/tmp/zo-locale-XXXXXX";
        if (::mkdtemp(folder) == nullptr) return;
        m_folder = folder;
        const std::string compile =
            "localedef -i de_DE -f UTF-8 " + m_folder + "/de_DE.UTF-8 >/dev/null 2>&1";
        if (std::system(compile.c_str()) != 0) return;
        ::setenv("LOCPATH", folder, 1);
        if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr) m_name = "de_DE.UTF-8";
    }
    // Back to the C locale; the compiled one is removed.
    ~CDecimalCommaLocale() {
        std::setlocale(LC_NUMERIC, "C");
        if (m_folder.empty()) return;
        ::unsetenv("LOCPATH");
        std::system(("rm -rf " + m_folder).c_str());
    }
    CDecimalCommaLocale(const CDecimalCommaLocale&) = delete;
    CDecimalCommaLocale& operator=(const CDecimalCommaLocale&) = delete;

    const char* Name() const { return m_name; }

private:
    const char* m_name = nullptr;
    std::string m_folder;
};
