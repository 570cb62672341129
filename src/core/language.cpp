#include "core/language.h"

#include "resources/lmvresources.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QSettings>
#include <QTranslator>

namespace language {

namespace {

const QString chineseCode = QStringLiteral("zh_CN");
const QString englishCode = QStringLiteral("en");

UiLanguage shown = UiLanguage::Chinese;
QPointer<QTranslator> installed;

// The program's English texts, or Qt's Chinese ones; Chinese needs no program translation
// and English none of Qt's. Qt's catalogue is looked for where Qt keeps its translations,
// then in "translations" beside the program.
bool loadTranslation(QTranslator *translator, UiLanguage language)
{
    if (language == UiLanguage::English)
        return translator->load(QStringLiteral(":/translations/lmv_en.qm"));
    const QStringList folders{QLibraryInfo::location(QLibraryInfo::TranslationsPath),
                              QCoreApplication::applicationDirPath() + QStringLiteral("/translations")};
    for (const QString &folder : folders) {
        if (translator->load(QStringLiteral("qtbase_zh_CN"), folder))
            return true;
    }
    return false;
}

} // namespace

QString settingsKey()
{
    return QStringLiteral("ui/language");
}

UiLanguage choose(const QString &stored, const QLocale &system)
{
    if (stored == chineseCode)
        return UiLanguage::Chinese;
    if (stored == englishCode)
        return UiLanguage::English;
    return system.language() == QLocale::Chinese ? UiLanguage::Chinese : UiLanguage::English;
}

QString code(UiLanguage language)
{
    return language == UiLanguage::English ? englishCode : chineseCode;
}

UiLanguage preferred()
{
    return choose(QSettings().value(settingsKey()).toString(), QLocale::system());
}

void remember(UiLanguage language)
{
    QSettings().setValue(settingsKey(), code(language));
}

bool apply(UiLanguage language)
{
    lmv::initResources();
    delete installed; // a translator removes itself from the application when deleted
    shown = language;
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (loadTranslation(translator, language)) {
        installed = translator;
        return QCoreApplication::installTranslator(translator);
    }
    delete translator;
    return false;
}

UiLanguage current()
{
    return shown;
}

QString pick(const QString &chinese, const QString &english)
{
    return shown == UiLanguage::English && !english.isEmpty() ? english : chinese;
}

} // namespace language
