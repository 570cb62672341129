/*
 * Builds one sample's compact JSON object by appending bytes directly, with the keys in a fixed
 * alphabetical order. Numbers are rounded to 15 significant digits and then written in their
 * shortest form, and strings are escaped byte by byte from UTF-8.
 */
#include "core/sampling/samplejson.h"

#include "core/localclock.h"

#include <QLocale>

#include <cmath>

namespace {

// raw × 0.001 is 1.2550000000000001 for 1255 in binary; 15 digits are
// more than any sensor gives and leave the decimal value as it was meant.
double withoutBinaryNoise(double value)
{
    return QByteArray::number(value, 'g', 15).toDouble();
}

// A whole number below 2^64 is written without an exponent, as
// QJsonDocument does; JSON has no infinity or NaN.
void appendNumber(QByteArray &json, double value)
{
    constexpr double unsigned64Limit = 18446744073709551616.0; // 2^64
    if (!std::isfinite(value)) {
        json += "null";
        return;
    }
    // E.g. 1e18 is written as "1000000000000000000" rather than "1e+18", and 1.234 keeps the
    // shortest text that reads back the same.
    const bool whole = std::trunc(value) == value && std::fabs(value) < unsigned64Limit;
    json += QByteArray::number(value, whole ? 'f' : 'g', QLocale::FloatingPointShortest);
}

void appendString(QByteArray &json, const QByteArray &utf8)
{
    static const char hexDigits[] = "0123456789abcdef";
    json += '"';
    for (const char c : utf8) {
        // Compared as an unsigned byte so that UTF-8 bytes of 0x80 and up pass unchanged instead
        // of counting as below 0x20.
        const auto byte = quint8(c);
        switch (byte) {
        case '"':
            json += "\\\"";
            break;
        case '\\':
            json += "\\\\";
            break;
        case '\b':
            json += "\\b";
            break;
        case '\f':
            json += "\\f";
            break;
        case '\n':
            json += "\\n";
            break;
        case '\r':
            json += "\\r";
            break;
        case '\t':
            json += "\\t";
            break;
        default:
            if (byte < 0x20) {
                json += "\\u00";
                json += hexDigits[byte >> 4];
                json += hexDigits[byte & 0xf];
            } else {
                json += c;
            }
        }
    }
    json += '"';
}

} // namespace

QString sampleJsonTime(qint64 msecsSinceEpoch)
{
    return QString::fromLatin1(localclock::isoText(msecsSinceEpoch));
}

QByteArray sampleJson(qint64 seq, const Sample &sample, const SampleOrigin &origin)
{
    QByteArray json;
    // Room for a typical object, so that the appends rarely reallocate.
    json.reserve(160);
    json += "{\"product\":";
    appendString(json, origin.product.toUtf8());
    json += ",\"raw\":";
    json += QByteArray::number(sample.raw);
    json += ",\"seq\":";
    json += QByteArray::number(seq);
    json += ",\"slave\":";
    json += QByteArray::number(origin.slave);
    json += ",\"t\":\"";
    json += localclock::isoText(sample.timeMs);
    json += "\",\"unit\":";
    appendString(json, origin.unit.toUtf8());
    json += ",\"value\":";
    // The raw value goes out as an exact integer, and the value only after rounding, e.g. 1255 ×
    // 0.001 gives 1.255.
    appendNumber(json, withoutBinaryNoise(sample.value));
    json += '}';
    return json;
}
