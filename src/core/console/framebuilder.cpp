/*
 * Turns what a user typed for a Modbus register request into a frame. buildFrame picks the request
 * by function, and for the write functions it first parses the value text into numbers; a refusal
 * leaves a ready-to-show text in *error. Every number goes through parseTypedNumber, which accepts
 * decimal, 0x hexadecimal or a negative decimal. It keeps the value in 64 bits, so each caller
 * checks its own range before folding it to 16 or 32 bits. frameRegisterItemText shows a field's
 * name with its register range in hexadecimal.
 */
#include "core/console/framebuilder.h"

#include "core/modbus/modbusrtu.h"
#include "core/windowtext.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

// Only the digits themselves: Qt's own conversions would also take a sign, blanks
// and, in base 16, a second "0x".
bool isDigitString(const QString &text, int base)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool decimal = u >= '0' && u <= '9';
        const bool hexLetter = (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
        if (!decimal && !(base == 16 && hexLetter))
            return false;
    }
    return true;
}

// The number as typed, −2^31 … 2^32 − 1, so that callers can check its range
// before it is folded into 32 bits.
bool parseTypedNumber(const QString &text, qint64 *number, QString *error)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        *error = WindowText::tr("请先填「数值」");
        return false;
    }
    bool ok = false;
    if (trimmed.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        const QString digits = trimmed.mid(2);
        *number = digits.toUInt(&ok, 16);
        // toUInt alone reports success for forms the digit check refuses, so both must agree.
        ok = ok && isDigitString(digits, 16);
    } else if (trimmed.startsWith(QLatin1Char('-'))) {
        *number = trimmed.toInt(&ok, 10);
        ok = ok && isDigitString(trimmed.mid(1), 10);
    } else {
        *number = trimmed.toUInt(&ok, 10);
        ok = ok && isDigitString(trimmed, 10);
    }
    if (!ok) {
        *error = WindowText::tr("数值格式不对：可填十进制、0x 十六进制或负数（按补码发）");
        return false;
    }
    return true;
}

// One register value of a write-multiple request; index counts from 1, as the user does.
bool parseRegisterValue(const QString &piece, int index, quint16 *value, QString *error)
{
    qint64 number = 0;
    QString readError;
    if (!parseTypedNumber(piece, &number, &readError)) {
        *error = WindowText::tr("第 %1 个值：%2").arg(QString::number(index), readError);
        return false;
    }
    // Example: -1 passes and becomes 0xFFFF; -32769 and 65536 are refused.
    if (number < -32768 || number > 65535) {
        *error = WindowText::tr("第 %1 个值超出 16 位范围（0~65535）").arg(index);
        return false;
    }
    *value = quint16(number);
    return true;
}

QString registerHex(int address)
{
    // Example: address 5 gives "0x05" and 300 gives "0x12C"; there are always at least two digits.
    return QStringLiteral("0x") + QString::number(address, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

} // namespace

bool parseFrameNumber(const QString &text, quint32 *value, QString *error)
{
    qint64 number = 0;
    if (!parseTypedNumber(text, &number, error))
        return false;
    *value = quint32(number);
    return true;
}

bool parseFrameValues(const QString &text, int count, QList<quint16> *values, QString *error)
{
    // Blanks, commas and semicolons, the full-width ones included, separate values; several in a
    // row count as one.
    static const QRegularExpression separators(QStringLiteral("[\\s,;，；]+"));
    const QStringList pieces = text.split(separators, Qt::SkipEmptyParts);
    if (pieces.isEmpty()) {
        *error = WindowText::tr("请先填「数值」");
        return false;
    }
    // With a count of 2, a single value is read as one 32-bit number, high word first: 0x12345678
    // gives 0x1234, then 0x5678.
    if (count == 2 && pieces.size() == 1) {
        quint32 number = 0;
        if (!parseFrameNumber(pieces.first(), &number, error))
            return false;
        *values = {quint16(number >> 16), quint16(number & 0xFFFF)};
        return true;
    }
    if (pieces.size() != count) {
        *error = WindowText::tr("「个数」是 %1，请填 %1 个值（空格分隔，如 100 200 "
                                "300）；只想写一个 32 位数时请把「个数」改成 2")
                     .arg(count);
        return false;
    }
    QList<quint16> parsed;
    for (int i = 0; i < pieces.size(); ++i) {
        quint16 value = 0;
        if (!parseRegisterValue(pieces.at(i), i + 1, &value, error))
            return false;
        parsed.append(value);
    }
    *values = parsed;
    return true;
}

QString frameRegisterItemText(const FieldSpec &field)
{
    QString range = registerHex(field.address);
    if (field.words > 1)
        range += QLatin1Char('-') + registerHex(field.address + field.words - 1);
    return QStringLiteral("%1  %2").arg(field.shownName(), range);
}

// A master of its own only builds the frame; it is never sent or fed.
QByteArray buildFrame(const FrameRequest &request, QString *error)
{
    ModbusRtu builder;
    builder.setSlaveAddress(request.slave);
    if (request.function == 3)
        return builder.buildReadHoldingRegisters(request.address, quint16(request.count));
    if (request.function == 6) {
        quint32 value = 0;
        if (!parseFrameNumber(request.valueText, &value, error))
            return {};
        // A negative was already folded to 32 bits and is refused here, so only 0 to 65535 pass.
        if (value > 0xFFFF) {
            *error = WindowText::tr("「06 写一个」只能写 16 位，最大 65535");
            return {};
        }
        return builder.buildWriteSingleRegister(request.address, quint16(value));
    }
    // Any function other than 3 and 6 is built as a write of several registers.
    QList<quint16> values;
    if (!parseFrameValues(request.valueText, request.count, &values, error))
        return {};
    return builder.buildWriteMultipleRegisters(request.address, values);
}
