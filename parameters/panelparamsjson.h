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

#include <string>
#include <string_view>

#include "parameters/panelparams.h"

// The document as indented UTF-8 JSON. Masked replaces platform2secret for logging.
std::string PanelParamsToJson(const PanelParams& params, SecretForm form = SecretForm::Clear);

// Reads a document written by PanelParamsToJson (or edited by hand) into a fresh *params.
// Entities, items and fields left out keep their initial state. 0 on success; -1 when the text
// is not a JSON object, names an unknown entity, item or field, holds a value of the wrong type
// or out of its field's range, a range list over 255 entries, or a prompt file name over 127
// bytes in code page 936 (or with a character it lacks); *why (if given) then says where, and
// *params is in its initial state.
int PanelParamsFromJson(std::string_view text, PanelParams* params, std::string* why = nullptr);
