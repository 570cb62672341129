#pragma once

#include "core/product/productconfig.h"

#include <QList>
#include <QString>
#include <QtGlobal>

// The curve's decode of its plot field: always unsigned and always scaled,
// unlike the parameter table, which sign-extends and scales only on request.

// The field named by the product's "plot"."field", or null when it names none.
const FieldSpec *plotFieldSpec(const ProductConfig &product);

// values[0] for a one-word field; values[0] × 65536 + values[1] (high word first)
// for a two-word field. Never sign-extended. Missing words count as 0.
quint32 plotRaw(const FieldSpec &field, const QList<quint16> &values);

// raw × scale.
double plotValue(const FieldSpec &field, quint32 raw);

// The value in fixed notation with the field's decimals, e.g. 1234 × 0.001 → "1.234".
QString formatPlotValue(const FieldSpec &field, quint32 raw);
