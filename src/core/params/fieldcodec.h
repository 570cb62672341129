#pragma once

#include "core/product/productconfig.h"

#include <QList>
#include <QString>
#include <QtGlobal>

// Between a field's registers, its raw value and its text. The raw value holds exactly the
// register bits: one-word fields zero-extended, two-word fields with the register at the
// lower address as the high word. isSigned and valueScaled only change how it is read.
namespace fieldcodec {

// The rates of the connection box and of the baud-rate editor, slowest first.
QList<int> standardBaudRates();

// lowFirst false: first is the high word; true: first is the low word.
quint32 joinWords(quint16 first, quint16 second, bool lowFirst);

// The two words of the value in transmission order (see joinWords).
QList<quint16> splitWords(qint32 value, bool lowFirst);

// registers starts at the field's address; missing entries read as 0.
qint32 decodeFieldRaw(const FieldSpec &field, const QList<quint16> &registers);

// The registers that hold the raw value: the low word alone, or high word then low word.
QList<quint16> encodeFieldRaw(const FieldSpec &field, qint32 raw);

// The number the raw value stands for: unsigned 32-bit, signed 32-bit, or for a one-word
// signed field the register sign-extended from 16 bits (0xFFFF is -1).
qint64 rawToNumber(const FieldSpec &field, qint32 raw);

// The inverse of rawToNumber for numbers the field can hold. A one-word field keeps only
// its register's 16 bits, zero-extended (-1 gives 0xFFFF), so the raw value compares
// equal to what decodeFieldRaw reads back from the device.
qint32 numberToRaw(const FieldSpec &field, qint64 number);

// The decimal text of rawToNumber.
QString formatRawInteger(const FieldSpec &field, qint32 raw);

// The value cell's text: a valueScaled field shows number × scale with its decimals,
// any other field formatRawInteger.
QString formatFieldValue(const FieldSpec &field, qint32 raw);

// The factor of the "×%1" tooltip, ⌊1 / scale + 0.5⌋: 1 / 0.00001 computes to slightly
// less than 100000, the rounding gives 100000.
qint64 scaledTooltipFactor(double scale);

} // namespace fieldcodec
