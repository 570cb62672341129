#pragma once

#include "core/product/productconfig.h"

#include <QString>
#include <QtGlobal>

namespace paramvalidation {

// Checks the text typed into a field's value cell (surrounding white space ignored) and
// turns it into the raw value whose bits go into the registers. On failure returns false
// with the message naming the field; *raw is then left alone. Either pointer may be null.
//
// A valueScaled field takes a decimal number (divided by scale and rounded, halves upward),
// a signed field a signed integer, any other field a non-negative integer. The number must
// fit the registers: 32 bits for a two-word field, 16 bits for a one-word field (signed:
// -32768 ~ 32767, else 0 ~ 65535); min and max, when not -1, bound it in raw units.
bool validateAndEncode(const FieldSpec &field, const QString &text, qint32 *raw, QString *error);

} // namespace paramvalidation
