// The language of the interface: Chinese (the texts as the program writes them) or English
// (their translation, res/i18n/zobatch_en.qm). Every text a person sees passes Tr() where it is
// shown; log lines, the wire and files never do.
#pragma once

#include <QString>

namespace zo {

enum class Language { Chinese, English };

// The language the environment asks for: the first of LANGUAGE (its first entry), LC_ALL,
// LC_MESSAGES and LANG that is set and not empty decides; English when it names English
// ("en", "en_GB.UTF-8", ...), Chinese otherwise (and when none is set).
Language LanguageFromEnvironment();
// The environment's choice, overridden by "--lang en|zh" (or "--lang=en") in argv. *bad (when
// given) is set when a --lang option carries another value or none.
Language ChooseLanguage(int argc, char** argv, bool* bad = nullptr);
// Qt's name of language for its own catalogues ("zh_CN", "en").
QString QtLocaleName(Language language);

// Installs the program's translator for language (nothing for Chinese, the source language)
// and remembers language as the current one. The catalogue is looked for beside the executable
// (<exe>/i18n) and in the installed data folder. 0 on success, -1 when English was asked for
// and no catalogue could be loaded (the interface then stays Chinese).
int InstallTranslations(Language language);
Language CurrentLanguage();
// Path of the English catalogue that InstallTranslations would load; empty when none exists.
QString CataloguePath();

// The one translation context of the program's texts.
inline constexpr const char* kTrContext = "ZOBatchConfiguration";

// The shown form of a source text (UTF-8 Chinese as written in the program); the text itself
// when no translation is installed or none is known.
QString Tr(const char* source);
QString Tr(const QString& source);

}  // namespace zo
