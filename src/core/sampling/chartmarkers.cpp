/*
 * Formats the time and value difference between two chart markers for display.
 */
#include "core/sampling/chartmarkers.h"

#include "core/windowtext.h"

#include <algorithm>

namespace chartmarkers {

QString deltaText(const Marker &a, const Marker &b, int decimals, const QString &unit)
{
    const double seconds = double(b.timeMs - a.timeMs) / 1000.0;
    const double difference = b.value - a.value;
    const int digits = std::clamp(decimals, 0, 6);
    QString valueText = QString::number(difference, 'f', digits);
    // A difference that rounds to nothing shows no sign ("-0.000").
    if (valueText.toDouble() == 0)
        valueText = QString::number(0.0, 'f', digits);
    if (!unit.isEmpty())
        valueText += QLatin1Char(' ') + unit;
    return WindowText::tr("Δt %1 s  Δ%2").arg(QString::number(seconds, 'f', 3), valueText);
}

} // namespace chartmarkers
