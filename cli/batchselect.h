// Which of the panels found a zobatch command acts on: the selection options (and the list of
// --from) over the search's store, the inventory's and the list's panels that did not answer.
// Qt-free.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "batchinventory.h"
#include "batchoptions.h"
#include "batchoutput.h"
#include "inventory/device.h"
#include "inventory/devicestore.h"

// The MACs the search found, as the selection compares them (MacKey): whatever spelling a device
// uses, the operator's matches it.
std::unordered_set<std::string> FoundMacs(const CDeviceStore& store);

// The inventory's panels the search did not find and the selection names (all of them with
// --all, those listed with --mac; a filter cannot tell of a panel that never answered).
std::vector<std::string> MissingFromInventory(const SBatchOptions& o,
                                              const std::vector<std::string>& inventory,
                                              const CDeviceStore& store);

// The devices the options select, in the store's order; a MAC named on its own that the search
// did not find (and no inventory lists) is a target too, with its MAC alone. `from` is the list
// of --from.
std::vector<SVelmoraDevice> Select(const SBatchOptions& o, const std::vector<std::string>& inventory,
                                   const SPanelList& from, const CDeviceStore& store);

// The device is named by the list: its MAC, its IPv4 address or its serial number (exactly).
bool PanelListNames(const SPanelList& list, const SVelmoraDevice& device);

// A row (Not found) for each entry of the list that no panel of the store answers to, in the
// list's order (MACs, addresses, serial numbers); MACs in `skip` (already reported) are left out.
std::vector<SBatchRow> UnfoundListRows(const SPanelList& list, const CDeviceStore& store,
                                       const std::vector<std::string>& skip);
