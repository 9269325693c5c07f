// The panels an operator expects on the site (--inventory FILE): read from what `discover --json`
// or `--csv` wrote, or from a plain list of MAC addresses, so a run can name the ones that did
// not answer instead of leaving them out without a word.
#pragma once

#include <string>
#include <vector>

// Reads the MAC addresses of `text`: a JSON document with a "devices" array (or an array) of
// objects with "mac" or "netWorkMacAddress"; CSV whose first line has a MAC column; or one MAC a
// line (blank lines and lines starting with # skipped, a line's first field taken). Duplicates
// are listed once, in the file's order. 0, or -1 with *why saying what is wrong.
int ReadInventory(const std::string& text, std::vector<std::string>* macs, std::string* why);
