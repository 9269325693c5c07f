// The parameter documents of zobatch's "params" command: reading a document from a file of
// either layout, and the items that differ between two documents. Qt-free.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "parameters/panelparams.h"

// Reads a file written by "params get" (our JSON layout) or an exported configuration (the
// device's layout). 0, or -1 with *why saying why. A platform2secret that was printed masked
// (kSecretMask) is not a secret to send: the item is read as not given, and standard error says
// so once.
int LoadParamsDocument(const std::string& path, PanelParams* params, std::string* why);
// The same for a document read otherwise (params set lays a file over each device's document):
// a masked platform2secret becomes not given, so it is never sent, and standard error says so
// once per file. True when it was masked.
bool LeaveOutMaskedSecret(const std::string& path, PanelParams* params);

// The document as "params get" prints it: our JSON layout, platform2secret masked unless
// showSecrets. *masked (if given) is set when a secret was hidden.
std::string PrintedParamsJson(const PanelParams& params, bool showSecrets, bool* masked = nullptr);
// One field of a document as a CSV row of "params get --csv": entity, item, field (the members
// of an object or a list as "end.hour", "range.0.fileName") and value (a text as it is, a
// number or truth value as JSON). Items the document does not give are left out; the secret as
// PrintedParamsJson shows it.
struct SParamsField {
    std::string entity;
    std::string item;
    std::string field;
    std::string value;
};
std::vector<SParamsField> ParamsFields(const PanelParams& params, bool showSecrets,
                                       bool* masked = nullptr);

// Tells `err` how to see a masked secret; once per run, later calls print nothing.
void NoteMaskedSecrets(std::FILE* err);

// One differing value: entity key, item key, field and the two values as JSON text ("absent"
// when the item is not present on that side).
struct SParamsDifference {
    std::string entity;
    std::string item;
    std::string field;
    std::string left;
    std::string right;
};

// Every field of every item that differs, in document order. The documents are compared in
// clear; the values given for platform2secret are masked unless form is Clear.
std::vector<SParamsDifference> DiffParams(const PanelParams& left, const PanelParams& right,
                                          SecretForm form = SecretForm::Masked);
