// The folders and files zobatch writes devices' answers into. Qt-free.
#pragma once

#include <string>

// Makes the folder (0700) where it is missing. 0 or the system error. refuseLink: a per-device
// folder inside the operator's, which must be a folder of its own and not a link to somewhere
// else (ELOOP).
int MakeFolder(const std::string& path, bool refuseLink = false);
// The detail of a file or folder that could not be used.
std::string FileFailure(const std::string& path, int error);
// Writes the text to path readable by its owner alone, whole or not at all. 0 or the error.
int WritePrivateFile(const std::string& path, const std::string& text);
// The whole of a file, or of standard input for "-". False when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string* text);
