#include "app/appidentity.h"

#include "app/windowfit.h"

#include <QApplication>
#include <QFont>
#include <QWidget>

namespace appidentity {

void applyToApplication()
{
    QApplication::setApplicationName(applicationName());
    QApplication::setOrganizationName(organizationName());
    QApplication::setApplicationVersion(version());
    QApplication::setApplicationDisplayName(displayName());
    QApplication::setFont(preferredFont(QStringLiteral("Microsoft YaHei"), 10, QFontDatabase::GeneralFont));
}

// A family the platform lacks is not simply replaced: Qt asks fontconfig for
// its substitutes and fallbacks, a sixth of the start-up. Starting from the
// platform's font skips that. Some platforms (offscreen) name a proportional
// font as their fixed one; "monospace" then lets fontconfig pick.
QFont preferredFont(const QString &family, int pointSize, QFontDatabase::SystemFont fallback)
{
    const QFontDatabase fonts;
    QFont font = fonts.hasFamily(family) ? QFont(family) : QFontDatabase::systemFont(fallback);
    if (fallback == QFontDatabase::FixedFont && !fonts.isFixedPitch(font.family()))
        font.setFamily(QStringLiteral("monospace"));
    font.setPointSize(pointSize);
    return font;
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
