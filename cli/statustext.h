// English forms of the devices' status texts for zobatch, which prints English and links no Qt:
// the window's own catalogue (res/i18n/zobatch_en.ts) serves the window alone.
#pragma once

#include <string>

// The English of a status text as the cores write it ("密码错误" -> "Wrong password",
// "错误码12" -> "error code 12"); the text itself when it has no English form.
std::string EnglishStatusText(const std::string& status);
