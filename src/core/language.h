#pragma once

#include <QLocale>
#include <QString>

// The interface language. Chinese is the language the texts are written in;
// English comes from the compiled-in translation.
enum class UiLanguage { Chinese, English };

// Choosing the interface language and installing its translators. No widgets,
// so the window and a command line share it; needs the application object.
namespace language {

// The settings key of the user's choice: "zh_CN" or "en".
QString settingsKey();

// The remembered choice wins. Without one (or with a value this version does not
// know) a Chinese system locale, of any region or script, gives Chinese and any
// other locale English: the program is made for Chinese technicians, and someone
// whose system is not Chinese is better served by English than by Chinese.
UiLanguage choose(const QString &stored, const QLocale &system);

// The value remembered for a language.
QString code(UiLanguage language);

// choose() with the settings store and the system locale.
UiLanguage preferred();
void remember(UiLanguage language);

// Installs the translators of the language on the application, replacing those
// of an earlier call: the program's own texts and the texts of Qt's dialogs
// (Qt's Chinese translation where Qt keeps its translations or in
// "translations" beside the program). Widgets then receive a LanguageChange
// event. False when the language's translation was not found: the texts then
// stay as written (the program's Chinese, Qt's English).
bool apply(UiLanguage language);

// The language of the last apply(); Chinese before any.
UiLanguage current();

// The English variant of a text of the product file while English is shown and
// the file has one; else the text itself.
QString pick(const QString &chinese, const QString &english);

} // namespace language
