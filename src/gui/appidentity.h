#pragma once

#include <QFont>
#include <QFontDatabase>
#include <QString>

class QRect;
class QWidget;

// Who the program is: it keys the settings store and makes the default title.
namespace appidentity {

inline QString applicationName()
{
    return QStringLiteral("LMV");
}
inline QString organizationName()
{
    return QStringLiteral("Korvu");
}
inline QString version()
{
    return QStringLiteral("2.1.10");
}
inline QString displayName()
{
    return QStringLiteral("LMV上位机-V2.1.10");
}

// Name, organisation, version, display name and the application font.
// Needs the application object.
void applyToApplication();

// The family at the given size where the platform has it, else the
// platform's own font for the role ("Microsoft YaHei" and "Consolas" are
// Windows fonts).
QFont preferredFont(const QString &family, int pointSize, QFontDatabase::SystemFont fallback);

// Shrinks the window to fit the available area if needed, sets the final
// minimum size and centres it there.
void fitAndCentre(QWidget &window, const QRect &available);

} // namespace appidentity
