// English forms of the operator texts the Qt-free cores write in Chinese (address conflicts,
// password and upgrade checks), for zobatch, which prints English: the window's catalogue
// (catalogue.h), so both say the same.
#pragma once

#include <string>

// The English of a core's operator text or text template ("子网掩码%1无效" ->
// "Subnet mask %1 is not valid"); the text itself when it has no English form.
std::string EnglishMessage(const std::string& chinese);
// The same for a core's text pointer; empty for none.
std::string EnglishMessage(const char* chinese);

// Heading of the address conflict lines on standard error.
inline constexpr char kAddressConflictsHeading[] = "These addresses conflict:";
