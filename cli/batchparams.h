// The parameter documents of zobatch's "params" command: reading a document from a file of
// either layout, and the items that differ between two documents. Qt-free.
#pragma once

#include <string>
#include <vector>

#include "parameters/panelparams.h"

// Reads a file written by "params get" (our JSON layout) or an exported configuration (the
// device's layout). 0, or -1 with *why saying why.
int LoadParamsDocument(const std::string& path, PanelParams* params, std::string* why);

// One differing value: entity key, item key, field and the two values as JSON text ("absent"
// when the item is not present on that side).
struct SParamsDifference {
    std::string entity;
    std::string item;
    std::string field;
    std::string left;
    std::string right;
};

// Every field of every item that differs, in document order.
std::vector<SParamsDifference> DiffParams(const PanelParams& left, const PanelParams& right);
