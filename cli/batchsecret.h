// zobatch's passwords: the device password (file, environment, prompt) and a file's first line.
// Qt-free.
#pragma once

#include <string>

#include "batchoptions.h"

// The first line of the file, without its line end. False when it cannot be read.
bool ReadFirstLine(const std::string& path, std::string* line);
// Reads a line from the terminal with echo off. False when there is no terminal.
bool Prompt(const char* question, std::string* answer);
// The device password from --password-file, --password (warned about), ZOBATCH_PASSWORD or a
// prompt. 0, or kExitUsage with *error saying why.
int ReadPassword(const SBatchOptions& o, std::string* password, std::string* error);
