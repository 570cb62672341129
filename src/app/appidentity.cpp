#include "app/appidentity.h"

#include "app/windowfit.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QWidget>

namespace appidentity {

void applyToApplication()
{
    QApplication::setApplicationName(applicationName());
    QApplication::setOrganizationName(organizationName());
    QApplication::setApplicationVersion(version());
    QApplication::setApplicationDisplayName(displayName());
    QFont font(QStringLiteral("Microsoft YaHei"));
    font.setPointSize(10);
    QApplication::setFont(font);
}

bool installQtTranslations()
{
    auto *translator = new QTranslator(QCoreApplication::instance());
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    for (const QString &dir : {QLibraryInfo::location(QLibraryInfo::TranslationsPath),
                               QCoreApplication::applicationDirPath() + QStringLiteral("/translations")}) {
        if (translator->load(chinese, QStringLiteral("qt"), QStringLiteral("_"), dir))
            return QCoreApplication::installTranslator(translator);
    }
    delete translator;
    return false;
}

void fitAndCentre(QWidget &window, const QRect &available)
{
    const QSize target = windowfit::targetSize(available);
    if (window.width() > target.width() || window.height() > target.height())
        window.resize(windowfit::shrunkSize(window.size(), target));
    window.setMinimumSize(960, 600);
    window.move(windowfit::centredPosition(available, window.size()));
}

} // namespace appidentity
