#include "gui/window/languagemenu.h"

#include "core/language.h"

#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

namespace {

// The translators change at once; the window follows through the LanguageChange event.
void switchLanguage(UiLanguage choice)
{
    language::remember(choice);
    if (choice != language::current())
        language::apply(choice);
}

} // namespace

// Written in both languages and never translated, so that whoever lands in a
// language they cannot read still finds the way back; each entry names its
// language in that language.
void languagemenu::addTo(QMenuBar *menuBar)
{
    QMenu *languageMenu = menuBar->addMenu(QStringLiteral("语言 / &Language"));
    languageMenu->setObjectName(QStringLiteral("menuLanguage"));
    auto *choices = new QActionGroup(languageMenu);
    const QList<QPair<UiLanguage, QString>> entries{{UiLanguage::Chinese, QStringLiteral("中文")},
                                                    {UiLanguage::English, QStringLiteral("English")}};
    for (const auto &entry : entries) {
        QAction *action = languageMenu->addAction(entry.second);
        action->setCheckable(true);
        action->setChecked(entry.first == language::current());
        choices->addAction(action);
        const UiLanguage choice = entry.first;
        QObject::connect(action, &QAction::triggered, action, [choice] { switchLanguage(choice); });
    }
}
