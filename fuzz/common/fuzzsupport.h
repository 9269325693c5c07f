// Helpers shared by the fuzz targets: an input cut into records, a scratch folder of the
// process's own, and the listing of what a run left in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzsupport {

// The records of an input, cut at each line "%%" ("\n%%\n" between two records), so that a seed
// stays a readable sequence of documents.
std::vector<std::string_view> Records(const std::uint8_t* data, std::size_t size);

// A folder made once per process under $TMPDIR (or /tmp) and removed at its exit.
const std::string& ScratchRoot();
// Removes everything under folder (the folder itself stays).
void Empty(const std::string& folder);

struct Entry {
    std::string name;
    bool regular = false;  // a regular file, not a link, folder or anything else
};
// The entries of folder, "." and ".." left out.
std::vector<Entry> List(const std::string& folder);

// Writes bytes whole to path (made afresh); false when it could not.
bool WriteFile(const std::string& path, std::string_view bytes);

}  // namespace fuzzsupport
