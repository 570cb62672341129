/*
 * Converts between a field's registers, its raw 32-bit value, the number it stands for and its
 * display text. decodeFieldRaw and encodeFieldRaw always use high-word-first order; rawToNumber
 * and numberToRaw then apply the field's sign and width.
 */
#include "core/params/fieldcodec.h"

#include <cmath>

namespace fieldcodec {

QList<int> standardBaudRates()
{
    return ProductConfig::supportedBaudRates();
}

quint32 joinWords(quint16 first, quint16 second, bool lowFirst)
{
    const quint32 high = lowFirst ? second : first;
    const quint32 low = lowFirst ? first : second;
    // joinWords(0x0001, 0xC200, false) gives 0x0001C200, which is 115200; with lowFirst true the
    // same two words give 0xC2000001.
    return (high << 16) | low;
}

QList<quint16> splitWords(qint32 value, bool lowFirst)
{
    const quint32 bits = static_cast<quint32>(value);
    const quint16 high = static_cast<quint16>(bits >> 16);
    const quint16 low = static_cast<quint16>(bits & 0xFFFFu);
    return lowFirst ? QList<quint16>{low, high} : QList<quint16>{high, low};
}

qint32 decodeFieldRaw(const FieldSpec &field, const QList<quint16> &registers)
{
    if (field.words == 1)
        return registers.value(0);
    return static_cast<qint32>(joinWords(registers.value(0), registers.value(1), false));
}

QList<quint16> encodeFieldRaw(const FieldSpec &field, qint32 raw)
{
    if (field.words == 1)
        return {static_cast<quint16>(raw & 0xFFFF)};
    return splitWords(raw, false);
}

qint64 rawToNumber(const FieldSpec &field, qint32 raw)
{
    if (!field.isSigned)
        return static_cast<quint32>(raw);
    if (field.words == 1)
        return static_cast<qint16>(raw & 0xFFFF);
    return raw;
}

qint32 numberToRaw(const FieldSpec &field, qint64 number)
{
    const quint32 bits = static_cast<quint32>(number);
    return static_cast<qint32>(field.words == 1 ? bits & 0xFFFFu : bits);
}

QString formatRawInteger(const FieldSpec &field, qint32 raw)
{
    return QString::number(rawToNumber(field, raw));
}

QString formatFieldValue(const FieldSpec &field, qint32 raw)
{
    if (!field.valueScaled)
        return formatRawInteger(field, raw);
    return QString::number(field.scale * static_cast<double>(rawToNumber(field, raw)), 'f', field.decimals);
}

qint64 scaledTooltipFactor(double scale)
{
    // A scale so small that the factor leaves the 64-bit range shows the largest factor
    // rather than overflowing the conversion.
    const double factor = std::floor(1.0 / scale + 0.5);
    // The bounds stay just inside qint64's range, so the cast is defined; a scale of 0 makes the
    // factor infinite and it is clamped to 9.2e18.
    return static_cast<qint64>(qBound(-9.2e18, factor, 9.2e18));
}

} // namespace fieldcodec
