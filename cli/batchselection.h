// Which found panels a selection names beyond the filters: the list of --from, and the entries
// of that list no panel answered for. Qt-free.
#pragma once

#include <string>
#include <vector>

#include "batchinventory.h"
#include "batchoutput.h"

struct SVelmoraDevice;
class CDeviceStore;

// The device is named by the list: its MAC, its IPv4 address or its serial number (exactly).
bool PanelListNames(const SPanelList& list, const SVelmoraDevice& device);

// A row (Not found) for each entry of the list that no panel of the store answers to, in the
// list's order (MACs, addresses, serial numbers); MACs in `skip` (already reported) are left out.
std::vector<SBatchRow> UnfoundListRows(const SPanelList& list, const CDeviceStore& store,
                                       const std::vector<std::string>& skip);
