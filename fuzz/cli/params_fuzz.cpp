// libFuzzer target: the parameter document files zobatch reads (params set/diff): the input is
// the file, read by the document loader and by the partial document reader. A document that
// loads is printed as "params get" prints it (secrets in clear) and reads back to the same
// document: no field differs; printed masked, it reads back without the secret. Compared with
// the empty document every present item differs as a whole; with a changed secret only the
// secret differs, and masked its value is never shown, nor in the CSV rows. The bytes are also
// read as code page 936 text, and as UTF-8 made into code page 936.
// Seeds: fuzz/cli/corpus/cli_params_fuzz/; dictionary: fuzz/cli/params.dict.
#include <cstdint>
#include <string>

#include "../common/fuzzsupport.h"
#include "batchparams.h"
#include "parameters/cp936text.h"
#include "parameters/panelparamsjson.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = fuzzsupport::ScratchRoot() + "/params.json";
    static const std::string printed = fuzzsupport::ScratchRoot() + "/printed.json";
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (!fuzzsupport::WriteFile(path, bytes)) __builtin_trap();

    // The documents' texts in the panels' code page and back.
    std::string utf8;
    if (Cp936ToUtf8(bytes, &utf8) && !IsUtf8(utf8)) __builtin_trap();
    if (IsUtf8(bytes)) Utf8ToCp936(bytes);

    PanelParamsPatch patch;
    std::string whyPatch;
    if (ReadPanelParamsPatch(bytes, &patch, &whyPatch) != 0 && whyPatch.empty()) __builtin_trap();

    PanelParams params;
    std::string why;
    if (LoadParamsDocument(path, &params, &why) != 0) {
        if (why.empty()) __builtin_trap();
        return 0;
    }
    const std::string text = PrintedParamsJson(params, true);
    if (!fuzzsupport::WriteFile(printed, text)) __builtin_trap();
    PanelParams again;
    if (LoadParamsDocument(printed, &again, &why) != 0) __builtin_trap();
    if (!DiffParams(params, again, SecretForm::Clear).empty()) __builtin_trap();
    // Printed with the secret masked, the file leaves the secret out: it is never sent.
    bool masked = false;
    if (!fuzzsupport::WriteFile(printed, PrintedParamsJson(params, false, &masked)))
        __builtin_trap();
    PanelParams maskedBack;
    if (LoadParamsDocument(printed, &maskedBack, &why) != 0) __builtin_trap();
    if (masked && maskedBack.workModel.platform2secret.present) __builtin_trap();
    if (LoadParamsDocument(printed + ".none", &maskedBack, &why) == 0 || why.empty())
        __builtin_trap();

    // Against the empty document every present item differs once, as a whole.
    for (const SParamsDifference& d : DiffParams(params, PanelParams(), SecretForm::Clear))
        if (!d.field.empty() || d.right != "absent" || d.left == "absent") __builtin_trap();
    // One secret changed: only that item differs, and masked its value is never shown.
    PanelParams changed = params;
    TextItem& secret = changed.workModel.platform2secret;
    secret.present = true;
    secret.value += "\x01changed";
    const auto clear = DiffParams(params, changed, SecretForm::Clear);
    if (clear.empty()) __builtin_trap();
    for (const SParamsDifference& d : clear)
        if (d.item != "platform2secret") __builtin_trap();
    for (const SParamsDifference& d : DiffParams(params, changed, SecretForm::Masked))
        if (d.right.find("\\u0001changed") != std::string::npos) __builtin_trap();

    // As "params get --csv" rows: each names its entity, item and field, and masked the changed
    // secret's value is in none of them.
    bool maskedRows = false;
    for (const SParamsField& f : ParamsFields(changed, false, &maskedRows)) {
        if (f.entity.empty() || f.item.empty() || f.field.empty()) __builtin_trap();
        if (f.value.find("\x01changed") != std::string::npos) __builtin_trap();
    }
    if (!maskedRows) __builtin_trap();
    return 0;
}
