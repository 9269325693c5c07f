// zobatch's language.
#include "batchlanguage.h"

#include <cstdlib>
#include <cstring>

#include "messagetext.h"
#include "statustext.h"

namespace {

// One language for the whole process, English until SetBatchLanguage is called, decides whether
// the Shown functions translate their text or pass it through. ChooseBatchLanguage only returns a
// choice; it takes effect once handed to SetBatchLanguage.
BatchLanguage gLanguage = BatchLanguage::English;

bool NamesEnglish(const char* value) {
    // "en", "en_US.UTF-8", "en@quot", "en:zh": the language part is exactly "en".
    return std::strncmp(value, "en", 2) == 0 &&
           (value[2] == '\0' || value[2] == '_' || value[2] == '.' || value[2] == '@' ||
            value[2] == ':' || value[2] == '-');
}

}  // namespace

BatchLanguage BatchLanguageFromEnvironment() {
    // The first variable that is set and not empty decides alone: LANGUAGE=de with LANG=en_US
    // gives Chinese.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        return NamesEnglish(value) ? BatchLanguage::English : BatchLanguage::Chinese;
    }
    return BatchLanguage::Chinese;
}

BatchLanguage ChooseBatchLanguage(const std::string& lang) {
    if (lang == "en") return BatchLanguage::English;
    if (lang == "zh") return BatchLanguage::Chinese;
    return BatchLanguageFromEnvironment();
}

void SetBatchLanguage(BatchLanguage language) { gLanguage = language; }
BatchLanguage CurrentBatchLanguage() { return gLanguage; }

std::string ShownStatusText(const std::string& status) {
    return gLanguage == BatchLanguage::English ? EnglishStatusText(status) : status;
}

std::string ShownMessage(const std::string& chinese) {
    return gLanguage == BatchLanguage::English ? EnglishMessage(chinese) : chinese;
}

std::string ShownMessage(const char* chinese) {
    return chinese ? ShownMessage(std::string(chinese)) : std::string();
}
