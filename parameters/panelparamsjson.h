// PanelParams as a JSON file of its own (what "params get" prints and "params set FILE" reads):
// every entity under its reply key, every item under its key with all of its fields and its
// "present" flag, so that reading what was written gives the same document back exactly.
//
//   {"panelAlgoParamsEntity": {"liveStateSwitch": {"present": true, "value": 1,
//                                                  "defaultValue": 1}, ...}, ...}
//
// Texts are JSON strings: TextItem texts as they are, prompt file names converted from code page
// 936 to UTF-8. A text that is not valid in its encoding is written as {"hex": "<bytes>"}. Floats
// keep every digit; one that is not finite is written as null and reads as 0. This is not the
// device's layout: the wire goes through panelparamswriter.
#pragma once

#include <json/value.h>

#include <string>
#include <string_view>

#include "parameters/panelparams.h"

// The document as indented UTF-8 JSON. Masked replaces platform2secret for logging.
std::string PanelParamsToJson(const PanelParams& params, SecretForm form = SecretForm::Clear);

// The same document as the tree PanelParamsToJson writes: for comparing documents or walking
// their items without writing and reading them back.
Json::Value PanelParamsJsonTree(const PanelParams& params, SecretForm form = SecretForm::Clear);

// Reads a document written by PanelParamsToJson (or edited by hand) into a fresh *params.
// Entities, items and fields left out keep their initial state. 0 on success; -1 when the text
// is not a JSON object, names an unknown entity, item or field, holds a value of the wrong type
// or out of its field's range, a range list over 255 entries, or a prompt file name over 127
// bytes in code page 936 (or with a character it lacks); *why (if given) then says where, and
// *params is in its initial state.
int PanelParamsFromJson(std::string_view text, PanelParams* params, std::string* why = nullptr);

// ---- documents that give only some items ----
//
// An operator's file may hold a few items ("compareIntervalTime" alone): what it does not give
// must keep the device's current value. Read as a whole document it would not: the rest would
// sit at its initial state, scheduledRestartTime (always written) would go out as 00:00 and a
// half-given item with its other fields 0. So the file is laid over the device's own document.

// What a document file gives: its entities, items and fields in this file's own layout.
struct PanelParamsPatch {
    std::string json;    // compact JSON object
    bool whole = false;  // gives every entity, item and field: nothing of a device's is needed
    bool empty = true;   // gives no item at all
};

// Reads a document of either layout into *patch. This file's layout (what PanelParamsToJson
// writes, or part of it) gives exactly the entities, items and fields it names; a device's
// layout (an exported configuration) gives the items it holds whole, and scheduledRestartTime
// only when it holds that member. 0; -1 when the text is neither (*why, if given, says why as
// PanelParamsFromJson does).
int ReadPanelParamsPatch(std::string_view text, PanelParamsPatch* patch,
                         std::string* why = nullptr);

// The document to send to a device whose current document is `base`: every item the patch
// names is base's item with the fields the patch gives replaced (its presence too, when given);
// every item it does not name is left absent, so it is not written and the device keeps it as it
// is, bytes and all. scheduledRestartTime, written always, keeps base's time unless the patch
// gives it. A whole patch gives the file's document itself, whatever base holds.
// 0; -1 when the result is not a valid document (*why says where), *merged then unchanged.
int ApplyPanelParamsPatch(const PanelParams& base, const PanelParamsPatch& patch,
                          PanelParams* merged, std::string* why = nullptr);
