// Font substitution for the Windows face names the windows ask for.
#include "platform/fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>
#include <cstring>

namespace zo {

namespace {

// The Song/Ming faces of the windows: their Latin letters are drawn by a sans UI face when one
// is installed (a Ming face's Latin is narrow and serifed, "l" reads as "1"); the Chinese
// characters still come from the Ming face.
bool IsSongFace(const char* face) {
    for (const char* song : {"新宋体", "宋体", "NSimSun", "SimSun"}) {
        if (std::strcmp(face, song) == 0) return true;
    }
    return false;
}

}  // namespace

QString LatinUiFace() {
    static const QString face = [] {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return QString();
        const QStringList installed = QFontDatabase::families();
        for (const char* candidate : {"DejaVu Sans Condensed", "DejaVu Sans", "Liberation Sans", "Noto Sans", "FreeSans"}) {
            const QString name = QString::fromLatin1(candidate);
            if (installed.contains(name)) return name;
        }
        return QString();
    }();
    return face;
}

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
    const char* name = face ? face : "MS Shell Dlg";
    QFont f(QString::fromUtf8(name));
    if (IsSongFace(name) && !LatinUiFace().isEmpty()) {
        f.setFamilies({LatinUiFace(), QString::fromUtf8(name)});
    }
    f.setPointSizeF(pointTenths / 10.0);
    f.setBold(bold);
    return f;
}

}  // namespace zo
