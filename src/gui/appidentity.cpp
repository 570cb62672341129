#include "gui/appidentity.h"

#include "core/windowfit.h"

#include <QApplication>
#include <QFont>
#include <QFontInfo>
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
// font as their fixed one, and which font a generic name gives depends on the
// fonts installed: the fixed role is therefore asked for by style and checked
// on the font actually matched.
QFont preferredFont(const QString &family, int pointSize, QFontDatabase::SystemFont fallback)
{
    QFont font = QFontDatabase().hasFamily(family) ? QFont(family) : QFontDatabase::systemFont(fallback);
    font.setPointSize(pointSize);
    if (fallback != QFontDatabase::FixedFont || QFontInfo(font).fixedPitch())
        return font;
    const QString platformFixed = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    for (const QString &candidate : {family, platformFixed, QStringLiteral("monospace")}) {
        QFont fixed(candidate, pointSize);
        fixed.setStyleHint(QFont::TypeWriter);
        fixed.setFixedPitch(true);
        if (QFontInfo(fixed).fixedPitch())
            return fixed;
    }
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
