// Accessible interfaces of our own where Qt's say the wrong thing to a screen reader, installed
// once for the whole program.
#pragma once

namespace zo {

// Installs the factories (idempotent; after the QApplication exists). A drop-down list is named
// by its label (its accessible name) and keeps its current entry as its value: Qt's own names it
// by the current entry on this system.
void InstallAccessibleFactories();

}  // namespace zo
