// Fonts by their Windows face names and point sizes in tenths. The Windows faces do not exist
// here; InstallFontSubstitutions maps them once onto installed CJK faces.
#pragma once

#include <QFont>
#include <QString>

namespace zo {

// Maps "新宋体", "宋体", "MS Shell Dlg" and friends onto installed faces (AR PL UMing, then CJK
// sans fallbacks). Idempotent; call once after the QApplication exists.
void InstallFontSubstitutions();

// The sans face that draws the Latin letters of the Song/Ming faces ("DejaVu Sans" or another
// installed one); empty when none is installed or before the QGuiApplication exists.
QString LatinUiFace();

// The font of face at pointTenths / 10 points (e.g. 110 for 11 pt).
QFont MakeFont(const char* face, int pointTenths, bool bold = false);

}  // namespace zo
