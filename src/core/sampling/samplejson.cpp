#include "core/sampling/samplejson.h"

#include <QDateTime>

QString sampleJsonTime(qint64 msecsSinceEpoch)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch);
    const int offsetMinutes = local.offsetFromUtc() / 60;
    // Qt writes an offset of zero as "Z"; every line has the same shape instead.
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
           QLatin1Char(offsetMinutes < 0 ? '-' : '+') +
           QStringLiteral("%1:%2")
               .arg(qAbs(offsetMinutes) / 60, 2, 10, QLatin1Char('0'))
               .arg(qAbs(offsetMinutes) % 60, 2, 10, QLatin1Char('0'));
}

// raw × 0.001 is 1.2550000000000001 for 1255 in binary; 15 digits are
// more than any sensor gives and leave the decimal value as it was meant.
static double withoutBinaryNoise(double value)
{
    return QString::number(value, 'g', 15).toDouble();
}

QJsonObject sampleJson(qint64 seq, const Sample &sample, const SampleOrigin &origin)
{
    return QJsonObject{{QStringLiteral("seq"), seq},
                       {QStringLiteral("t"), sampleJsonTime(sample.timeMs)},
                       {QStringLiteral("value"), withoutBinaryNoise(sample.value)},
                       {QStringLiteral("raw"), qint64(sample.raw)},
                       {QStringLiteral("unit"), origin.unit},
                       {QStringLiteral("slave"), origin.slave},
                       {QStringLiteral("product"), origin.product}};
}
