#include "core/params/paramvalidation.h"

#include "core/windowtext.h"
#include "core/params/fieldcodec.h"

#include <cmath>

namespace paramvalidation {

namespace {

QString problem(const QString &text, const FieldSpec &field)
{
    return text.arg(field.shownName());
}

// Each parser gives the number the text stands for, in raw units, or the message why not.
QString parseScaled(const FieldSpec &field, const QString &text, qint64 *number)
{
    bool ok = false;
    const double typed = text.toDouble(&ok);
    // toDouble takes "nan", which no register holds and no comparison below would catch.
    if (!ok || std::isnan(typed))
        return problem(WindowText::tr("「%1」的值必须是数字，可以带小数点或负号"), field);
    const double x = typed / field.scale;
    if (x < -2147483648.0 || x > 4294967295.0)
        return problem(WindowText::tr("「%1」超出可存储范围"), field);
    *number = static_cast<qint64>(std::floor(x + 0.5));
    return {};
}

QString parseSigned(const FieldSpec &field, const QString &text, qint64 *number)
{
    bool ok = false;
    *number = text.toLongLong(&ok, 10);
    return ok ? QString() : problem(WindowText::tr("「%1」的值必须是整数（可以带负号）"), field);
}

QString parseUnsigned(const FieldSpec &field, const QString &text, qint64 *number)
{
    bool ok = false;
    *number = text.toUInt(&ok, 10);
    if (!ok || text.startsWith(QLatin1Char('-')))
        return problem(WindowText::tr("「%1」的值必须是非负整数"), field);
    return {};
}

QString parse(const FieldSpec &field, const QString &text, qint64 *number)
{
    if (field.valueScaled)
        return parseScaled(field, text, number);
    return field.isSigned ? parseSigned(field, text, number) : parseUnsigned(field, text, number);
}

// What the field's registers can hold. One-word fields are held to 16 bits so that
// nothing is cut off on the wire.
QString rangeProblem(const FieldSpec &field, qint64 number)
{
    if (field.isSigned && field.words == 1) {
        if (number < -32768 || number > 32767)
            return problem(WindowText::tr("「%1」是 16 位有符号参数，范围 -32768 ~ 32767"), field);
    } else if (field.isSigned) {
        if (number < -2147483648LL || number > 2147483647LL)
            return problem(WindowText::tr("「%1」是 32 位有符号参数，范围 -2147483648 ~ 2147483647"), field);
    } else if (number < 0) {
        return problem(WindowText::tr("「%1」必须是非负数"), field);
    } else if (field.words == 1 && number > 65535) {
        return problem(WindowText::tr("「%1」是 16 位参数，最大 65535"), field);
    }
    return {};
}

// A scaled field shows its limits the way it shows its value; others as plain integers.
QString limitText(const FieldSpec &field, qint64 limit)
{
    return field.valueScaled ? fieldcodec::formatFieldValue(field, static_cast<qint32>(limit))
                             : QString::number(limit);
}

QString limitProblem(const FieldSpec &field, qint64 number)
{
    if (field.min != -1 && number < field.min) {
        const QString text =
            field.valueScaled ? WindowText::tr("「%1」小于下限 %2") : WindowText::tr("「%1」不能小于 %2");
        return text.arg(field.shownName(), limitText(field, field.min));
    }
    if (field.max != -1 && number > field.max) {
        const QString text =
            field.valueScaled ? WindowText::tr("「%1」大于上限 %2") : WindowText::tr("「%1」不能大于 %2");
        return text.arg(field.shownName(), limitText(field, field.max));
    }
    return {};
}

} // namespace

bool validateAndEncode(const FieldSpec &field, const QString &text, qint32 *raw, QString *error)
{
    qint64 number = 0;
    QString message = parse(field, text.trimmed(), &number);
    if (message.isEmpty())
        message = rangeProblem(field, number);
    if (message.isEmpty())
        message = limitProblem(field, number);
    if (!message.isEmpty()) {
        if (error)
            *error = message;
        return false;
    }
    if (raw)
        *raw = fieldcodec::numberToRaw(field, number);
    return true;
}

} // namespace paramvalidation
