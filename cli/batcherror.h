// The failures that end a run before any result (a usage error, exit 2; an unusable address or
// port, exit 3): told on standard error, and kept so that a run with --json also gives its
// reader the error as an object on standard output. Qt-free.
#pragma once

#include <cstdio>
#include <string>

// Prints "zobatch: <message>" on standard error, keeps the first message, returns code.
int ReportFailure(int code, const std::string& message);
// The first message ReportFailure kept; empty when none.
const std::string& FirstFailure();

// {"error":"...","exit":N} and a line break on `out`; `message` falls back to a generic one
// when empty.
void PrintErrorObject(std::FILE* out, const std::string& message, int code);
