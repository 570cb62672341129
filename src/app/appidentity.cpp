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
    QFont font(QStringLiteral("Microsoft YaHei"));
    font.setPointSize(10);
    QApplication::setFont(font);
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
