// Font substitution for the Windows face names the windows ask for.
#include "platform/fonts.h"

#include <QStringList>

namespace zo {

void InstallFontSubstitutions() {
    static bool done = false;
    if (done) return;
    done = true;
    const QStringList song{
        QStringLiteral("AR PL UMing CN"),    QStringLiteral("AR PL UMing TW"),
        QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC"),
        QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Droid Sans Fallback"),
        QStringLiteral("DejaVu Sans")};
    for (const char* face : {"新宋体", "宋体", "NSimSun", "SimSun", "微软雅黑"}) {
        QFont::insertSubstitutions(QString::fromUtf8(face), song);
    }
    // The dialog font: Latin text in a sans face, Chinese from the Song/Ming face.
    QStringList shell{QStringLiteral("DejaVu Sans")};
    shell << song;
    QFont::insertSubstitutions(QStringLiteral("MS Shell Dlg"), shell);
    QFont::insertSubstitutions(QStringLiteral("MS Shell Dlg 2"), shell);
}

QFont MakeFont(const char* face, int pointTenths, bool bold) {
    InstallFontSubstitutions();
    QFont f(QString::fromUtf8(face ? face : "MS Shell Dlg"));
    f.setPointSizeF(pointTenths / 10.0);
    f.setBold(bold);
    return f;
}

}  // namespace zo
