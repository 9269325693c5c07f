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

// The panels a selection names (--from FILE): MACs (in the devices' spelling), IPv4 addresses
// and serial numbers.
struct SPanelList {
    std::vector<std::string> macs;
    std::vector<std::string> ips;
    std::vector<std::string> sns;
    bool Empty() const { return macs.empty() && ips.empty() && sns.empty(); }
};

// Reads what ReadInventory reads, and more: a plain line (or a JSON string) may also be an IPv4
// address or a serial number (what is neither a MAC nor an address); JSON lines (one object a
// line, as `jq -c` writes them) are read as well. Each entry once, in the file's order. 0, or
// -1 with *why saying what is wrong.
int ReadPanelList(const std::string& text, SPanelList* list, std::string* why);
