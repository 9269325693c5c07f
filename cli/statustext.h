// English forms of the devices' status texts for zobatch, which prints English and links no Qt:
// they come from the window's catalogue (catalogue.h).
#pragma once

#include <string>

// The English of a status text as the cores write it ("密码错误" -> "Wrong password",
// "错误码12" -> "error code 12"); the text itself when it has no English form.
std::string EnglishStatusText(const std::string& status);
