// The language zobatch speaks to a person: the window's rule (the locale, overridden by --lang)
// and its catalogue. Chinese is the texts as the cores write them, English their translation.
// Only what a person reads follows it (the table, messages on standard error); JSON and CSV are
// the same in every language, so that scripts keep working. Qt-free.
#pragma once

#include <string>

enum class BatchLanguage { Chinese, English };

// The environment's choice: the first of LANGUAGE (its first entry), LC_ALL, LC_MESSAGES and
// LANG that is set and not empty; English when it names English ("en", "en_GB.UTF-8"),
// Chinese otherwise and when none is set.
BatchLanguage BatchLanguageFromEnvironment();
// --lang's value ("en", "zh") when given, else the environment's.
BatchLanguage ChooseBatchLanguage(const std::string& lang);

void SetBatchLanguage(BatchLanguage language);
BatchLanguage CurrentBatchLanguage();

// A status text of a row ("密码错误", "错误码12") as the current language shows it.
std::string ShownStatusText(const std::string& status);
// A core's operator text or template ("子网掩码%1无效") as the current language shows it.
std::string ShownMessage(const std::string& chinese);
std::string ShownMessage(const char* chinese);
