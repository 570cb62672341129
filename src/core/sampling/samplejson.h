#pragma once

#include "core/sampling/samplebuffer.h"

#include <QJsonObject>
#include <QString>

// What a sample says to other programs: one JSON object per sample, the same
// on standard output and on a broker, e.g.
// {"seq": 1, "t": "2026-12-15T10:00:00.125+01:00", "value": 1.234, "raw": 1234,
//  "unit": "m", "slave": 1, "product": "lmv"}
struct SampleOrigin
{
    QString unit;
    int slave = 1;
    QString product;
};

// seq counts the samples of a run from 1; the time is local with its offset
// from UTC, so that a reader in another zone places it right.
QJsonObject sampleJson(qint64 seq, const Sample &sample, const SampleOrigin &origin);

// The time as sampleJson writes it.
QString sampleJsonTime(qint64 msecsSinceEpoch);
