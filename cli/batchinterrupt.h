// Ctrl-C and SIGTERM in the middle of a run: the first stops the sending (every wait of the
// session ends, the commands close their rows and print them, the run exits 130); a second
// ends the program at once. Qt-free.
#pragma once

// Exit code of an interrupted run.
inline constexpr int kExitInterrupted = 130;

// Installs the handlers of SIGINT and SIGTERM (a signal the shell had ignored, as for a
// background job, stays ignored). Once one arrives both go back to their default action.
void InstallInterruptHandlers();
// A signal arrived since the handlers were installed.
bool BatchInterrupted();
