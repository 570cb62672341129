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

QJsonObject sampleJson(qint64 seq, const Sample &sample, const SampleOrigin &origin)
{
    return QJsonObject{{QStringLiteral("seq"), seq},
                       {QStringLiteral("t"), sampleJsonTime(sample.timeMs)},
                       {QStringLiteral("value"), sample.value},
                       {QStringLiteral("raw"), qint64(sample.raw)},
                       {QStringLiteral("unit"), origin.unit},
                       {QStringLiteral("slave"), origin.slave},
                       {QStringLiteral("product"), origin.product}};
}
