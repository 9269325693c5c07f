// Language choice and the program's translator.
#include "platform/language.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <QTranslator>
#include <cstdlib>
#include <cstring>

#include "platform/sysinfo.h"

namespace zo {

namespace {

// The source texts are Chinese, so Chinese goes with a null translator. InstallTranslations()
// changes both variables together.
Language g_language = Language::Chinese;
QTranslator* g_translator = nullptr;

// value[2] is read only after two characters have matched, so it is at worst the terminator.
// "en:zh" passes, "eng" does not.
bool NamesEnglish(const char* value) {
    // "en", "en_US.UTF-8", "en@quot": the language part is exactly "en".
    return std::strncmp(value, "en", 2) == 0 &&
           (value[2] == '\0' || value[2] == '_' || value[2] == '.' || value[2] == '@' ||
            value[2] == ':' || value[2] == '-');
}

}  // namespace

// The first variable that is set and not empty decides, even if it names neither language:
// LC_ALL=C with LANG=en_US gives Chinese.
Language LanguageFromEnvironment() {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        // LANGUAGE is a list of preferences; its first one counts.
        return NamesEnglish(value) ? Language::English : Language::Chinese;
    }
    return Language::Chinese;
}

// The command line overrides the environment and the last valid option wins. An unknown value sets
// bad but keeps the language chosen so far; other arguments are passed over.
Language ChooseLanguage(int argc, char** argv, bool* bad) {
    Language language = LanguageFromEnvironment();
    if (bad) *bad = false;
    for (int i = 1; i < argc; ++i) {
        const char* value = nullptr;
        if (std::strcmp(argv[i], "--lang") == 0) {
            // A closing "--lang" without a value becomes "", which matches no language and is
            // reported as bad.
            value = i + 1 < argc ? argv[++i] : "";
        } else if (std::strncmp(argv[i], "--lang=", 7) == 0) {
            value = argv[i] + 7;
        } else {
            continue;
        }
        if (std::strcmp(value, "en") == 0) {
            language = Language::English;
        } else if (std::strcmp(value, "zh") == 0) {
            language = Language::Chinese;
        } else if (bad) {
            *bad = true;
        }
    }
    return language;
}

QString QtLocaleName(Language language) {
    return language == Language::English ? QStringLiteral("en") : QStringLiteral("zh_CN");
}

// The folder beside the executable comes before the shared one; an empty result means no catalogue
// was found.
QString CataloguePath() {
    const QString exe = ExecutableFolder();
    if (exe.isEmpty()) return QString();
    const QString file = QStringLiteral("/zobatch_en.qm");
    for (const QString& folder :
         {exe + QStringLiteral("/i18n"), exe + QStringLiteral("/../share/zobatchconfiguration/i18n")}) {
        if (QFileInfo::exists(folder + file)) return QFileInfo(folder + file).canonicalFilePath();
    }
    return QString();
}

int InstallTranslations(Language language) {
    auto* app = QCoreApplication::instance();
    // The old translator goes before anything can fail, so a return of -1 leaves the program in
    // Chinese and not in a half-switched state.
    if (g_translator) {
        QCoreApplication::removeTranslator(g_translator);
        delete g_translator;
        g_translator = nullptr;
    }
    g_language = Language::Chinese;
    if (language == Language::Chinese) return 0;
    const QString path = CataloguePath();
    if (!app || path.isEmpty()) return -1;
    auto* translator = new QTranslator(app);
    if (!translator->load(path)) {
        delete translator;
        return -1;
    }
    QCoreApplication::installTranslator(translator);
    // The globals are set only after the catalogue has loaded, so CurrentLanguage() reports
    // English only with a translator in place.
    g_translator = translator;
    g_language = language;
    return 0;
}

Language CurrentLanguage() {
    return g_language;
}

QString Tr(const char* source) {
    if (!source) return QString();
    return QCoreApplication::translate(kTrContext, source);
}

// For texts put together at run time. Without a translator the text comes back as it is, with no
// conversion to UTF-8.
QString Tr(const QString& source) {
    if (source.isEmpty() || !g_translator) return source;
    // The named array keeps the bytes alive while translate() reads them through the bare pointer.
    const QByteArray utf8 = source.toUtf8();
    return QCoreApplication::translate(kTrContext, utf8.constData());
}

}  // namespace zo
