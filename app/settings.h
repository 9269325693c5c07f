// The settings file "./config.json": one object with the operator's user name as `account`,
// in the styled layout, text in code page 936. Qt-free.
#pragma once

#include <string>
#include <string_view>

inline constexpr const char* kSettingsPath = "./config.json";

enum SettingsResult : int {
    kSettingsOk = 0,
    kSettingsCannotOpen = 1,  // missing or unreadable
    kSettingsNotJson = 2,     // not a JSON object (comments are allowed)
    kSettingsCannotWrite = 3,
};

// The file's text for account: the opening brace on its own line, the member indented by three
// blanks, the closing brace and a line break. The account's bytes are kept as they are (only
// the quotation mark, the backslash and control characters are escaped), so a code page 936
// name reads back byte for byte.
std::string FormatSettings(std::string_view account);
// Reads the account from a settings text. A missing or non-text `account` gives the empty
// text. kSettingsOk or kSettingsNotJson.
int ParseSettings(std::string_view text, std::string* account);

int ReadSettingsFile(const char* path, std::string* account);
// Writes through a temporary file beside path and renames it over path, so an interrupted
// write never leaves a truncated file. kSettingsOk or kSettingsCannotWrite.
int WriteSettingsFile(const char* path, std::string_view account);
