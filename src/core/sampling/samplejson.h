#pragma once

#include "core/sampling/samplebuffer.h"

#include <QByteArray>
#include <QString>

// What a sample says to other programs: one JSON object per sample, the same
// on standard output and on a broker, e.g.
// {"product":"lmv","raw":1234,"seq":1,"slave":1,"t":"2026-12-15T10:00:00.125+01:00","unit":"m","value":1.234}
struct SampleOrigin
{
    QString unit;
    int slave = 1;
    QString product;
};

// seq counts the samples of a run from 1; the time is local with its offset
// from UTC, so that a reader in another zone places it right. The object is
// written as QJsonDocument writes it compactly (keys in order, numbers and
// escapes alike), without a line break, but straight to text: it is made for
// every sample, and a QJsonObject and its document cost more than the rest
// of the sample.
QByteArray sampleJson(qint64 seq, const Sample &sample, const SampleOrigin &origin);

// The time as sampleJson writes it.
QString sampleJsonTime(qint64 msecsSinceEpoch);
