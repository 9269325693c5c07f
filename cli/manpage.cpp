// Writes zobatch(1) from the help texts: zobatch_manpage VERSION DATE OUTPUT.
#include <cstdio>
#include <string>

#include "commandhelp.h"

// Writes the text of BatchManualPage to the file named by the third argument; returns 2 for a
// wrong argument count and 1 when the file cannot be written.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: zobatch_manpage VERSION YYYY-MM-DD OUTPUT\n");
        return 2;
    }
    const std::string page = BatchManualPage(argv[1], argv[2]);
    std::FILE* out = std::fopen(argv[3], "wb");
    if (!out) {
        std::perror(argv[3]);
        return 1;
    }
    const bool written = std::fwrite(page.data(), 1, page.size(), out) == page.size();
    // fclose is tested first so that it runs even after a short write; it also reports buffered
    // bytes that failed to reach the file.
    if (std::fclose(out) != 0 || !written) {
        std::perror(argv[3]);
        return 1;
    }
    return 0;
}
