#pragma once

#include <QString>
#include <QtGlobal>

// Two markers on the trend chart and what lies between them.
namespace chartmarkers {

struct Marker
{
    qint64 timeMs = 0;
    double value = 0;
};

// "Δt %1 s  Δ%2 %3": B minus A, the time in seconds with three decimals, the value
// with the plot field's decimals (0 to 6) and its unit (left out when empty).
QString deltaText(const Marker &a, const Marker &b, int decimals, const QString &unit);

} // namespace chartmarkers
