/*
 * Loads a product description from a JSON file or from bytes into ProductConfig. The size, the
 * syntax, the root shape, the id, the register count, and every field and command are checked
 * before any member is assigned, so a failed load leaves the previous product as it was. Helpers
 * in the anonymous namespace parse each field and command against registersTotal and return the
 * message of the first broken rule. The shown* accessors choose between a base text and its En
 * counterpart through language::pick.
 */
#include "product/productconfig.h"

#include "app/language.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <limits>

namespace {

// The error pointer may be null. The function always returns false, so callers can write return
// fail(...).
bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

// Truncates toward zero; numbers beyond the 64-bit range (1e30 in a file) saturate instead
// of overflowing the conversion.
qint64 truncatedToInt64(double number)
{
    // 2^63 is exactly representable as a double. Anything at or above it would overflow qint64, so
    // it is clamped, while -2^63 is exactly the qint64 minimum.
    constexpr double twoPow63 = 9223372036854775808.0;
    if (number >= twoPow63)
        return std::numeric_limits<qint64>::max();
    if (number <= -twoPow63)
        return std::numeric_limits<qint64>::min();
    // The cast truncates toward zero: 3.9 gives 3 and -3.9 gives -3.
    return static_cast<qint64>(number);
}

// Fills *field from one element of "fields"; returns the message of the first broken rule,
// or an empty text.
QString parseField(const QJsonObject &object, int index, qint32 registersTotal, FieldSpec *field)
{
    field->id = object.value(QStringLiteral("id")).toString();
    field->name = object.value(QStringLiteral("name")).toString();
    if (field->id.isEmpty() || field->name.isEmpty())
        return ProductConfig::tr("fields[%1] 缺少 id 或 name").arg(index);
    // Fills the %1 placeholder with the index and %2 with the id.
    const auto problem = [&](const QString &text) { return text.arg(QString::number(index), field->id); };

    // A missing address reads as -1 and is refused. With registersTotal 32, the addresses 0 to 31
    // pass.
    const int address = object.value(QStringLiteral("address")).toInt(-1);
    if (address < 0 || address >= registersTotal)
        return ProductConfig::tr("fields[%1] (%2) 的 address=%3 超出 0~%4")
            .arg(QString::number(index), field->id, QString::number(address),
                 QString::number(registersTotal - 1));
    const int words = object.value(QStringLiteral("words")).toInt(1);
    if (words != 1 && words != 2)
        return problem(ProductConfig::tr("fields[%1] (%2) 的 words 只能是 1 或 2"));
    // The sum is taken in qint64. For example, address 31 with 2 words and a total of 32 ends at
    // 33, which is more than 32, so the field is refused.
    if (qint64(address) + words > registersTotal)
        return problem(ProductConfig::tr("fields[%1] (%2) 结束地址超出 registersTotal"));
    field->address = static_cast<quint16>(address);
    field->words = static_cast<quint8>(words);

    // Only the exact text "rw" makes a field writable; any other value, or none, leaves it
    // read-only.
    field->writable = object.value(QStringLiteral("access")).toString() == QLatin1String("rw");
    field->isSigned = object.value(QStringLiteral("signed")).toBool(false);
    field->valueScaled = object.value(QStringLiteral("valueScaled")).toBool(false);
    field->unit = object.value(QStringLiteral("unit")).toString();
    field->hint = object.value(QStringLiteral("hint")).toString();
    field->nameEn = object.value(QStringLiteral("nameEn")).toString();
    field->unitEn = object.value(QStringLiteral("unitEn")).toString();
    field->hintEn = object.value(QStringLiteral("hintEn")).toString();

    // A missing scale means 1; an explicit 0 is refused.
    field->scale = object.value(QStringLiteral("scale")).toDouble(1.0);
    if (field->scale == 0.0)
        return problem(ProductConfig::tr("fields[%1] (%2) 的 scale 不能为 0"));
    field->displayUnit = object.value(QStringLiteral("displayUnit")).toString();
    field->decimals = object.value(QStringLiteral("decimals")).toInt(0);
    if (field->decimals < 0 || field->decimals > 6)
        return problem(ProductConfig::tr("fields[%1] (%2) 的 decimals 应在 0~6"));

    // readLimit gives -1 when no numeric limit is set.
    field->min = ProductConfig::readLimit(object, QStringLiteral("min"));
    field->max = ProductConfig::readLimit(object, QStringLiteral("max"));
    return {};
}

QString parseFields(const QJsonArray &array, qint32 registersTotal, QList<FieldSpec> *fields)
{
    for (int i = 0; i < array.size(); ++i) {
        FieldSpec field;
        // An element that is not an object becomes an empty object and fails the id and name
        // check. Parsing stops at the first broken field.
        const QString problem = parseField(array.at(i).toObject(), i, registersTotal, &field);
        if (!problem.isEmpty())
            return problem;
        fields->append(field);
    }
    return {};
}

// A missing "commands" key gives an empty array, so the product has no commands. Each address is
// only range-checked, and a missing value writes 0.
QString parseCommands(const QJsonArray &array, qint32 registersTotal, QList<CommandSpec> *commands)
{
    for (int j = 0; j < array.size(); ++j) {
        const QJsonObject object = array.at(j).toObject();
        CommandSpec command;
        command.name = object.value(QStringLiteral("name")).toString();
        const int address = object.value(QStringLiteral("address")).toInt(-1);
        if (command.name.isEmpty() || address < 0 || address >= registersTotal)
            return ProductConfig::tr("commands[%1] 名字或 address 不合法").arg(j);
        command.address = static_cast<quint16>(address);
        command.value = static_cast<quint16>(object.value(QStringLiteral("value")).toInt(0));
        command.nameEn = object.value(QStringLiteral("nameEn")).toString();
        commands->append(command);
    }
    return {};
}

QString tooLargeMessage(qint64 bytes)
{
    return ProductConfig::tr("产品文件过大（%1 字节），最多 1 MiB").arg(bytes);
}

} // namespace

bool ProductConfig::loadFromFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(error, tr("无法打开 %1：%2").arg(path, file.errorString()));
    // The size is checked before reading, so an oversized file is refused without loading it.
    if (file.size() > maxDocumentBytes)
        return fail(error, tooLargeMessage(file.size()));
    // One byte more than allowed, so that a file that grows meanwhile (or a device without a
    // size) is still refused by loadFromJson instead of being read without end.
    return loadFromJson(file.read(maxDocumentBytes + 1), error);
}

bool ProductConfig::loadFromJson(const QByteArray &json, QString *error)
{
    // Both entry points end up at this check. A file read with maxDocumentBytes + 1 bytes fails
    // here if it grew after its size was taken.
    if (json.size() > maxDocumentBytes)
        return fail(error, tooLargeMessage(json.size()));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(error, tr("JSON 语法错误（第 %1 字节）：%2")
                               .arg(QString::number(parseError.offset), parseError.errorString()));
    if (!document.isObject())
        return fail(error, tr("根节点必须是 JSON 对象"));
    const QJsonObject root = document.object();

    const QString newId = root.value(QStringLiteral("id")).toString();
    if (newId.isEmpty())
        return fail(error, tr("缺少 id 字段"));
    const QJsonObject protocol = root.value(QStringLiteral("protocol")).toObject();
    // The register count defaults to 32 when the protocol object or its key is absent.
    const qint32 newRegistersTotal = protocol.value(QStringLiteral("registersTotal")).toInt(32);
    if (newRegistersTotal <= 0)
        return fail(error, tr("protocol.registersTotal 必须大于 0"));
    // Register addresses and request quantities are 16-bit on the wire.
    if (newRegistersTotal > maxRegistersTotal)
        return fail(error, tr("protocol.registersTotal 不能大于 65535"));
    const QJsonArray fieldArray = root.value(QStringLiteral("fields")).toArray();
    if (fieldArray.isEmpty())
        return fail(error, tr("fields 不能为空"));
    if (fieldArray.size() > maxFields)
        return fail(error, tr("fields 不能多于 1000 个（有 %1 个）").arg(fieldArray.size()));

    QList<FieldSpec> newFields;
    // Commands are parsed only when every field passed, so the message is always the first problem
    // found.
    QString problem = parseFields(fieldArray, newRegistersTotal, &newFields);
    QList<CommandSpec> newCommands;
    if (problem.isEmpty())
        problem =
            parseCommands(root.value(QStringLiteral("commands")).toArray(), newRegistersTotal, &newCommands);
    if (!problem.isEmpty())
        return fail(error, problem);

    // Every rule held: only now does the record change.
    id = newId;
    // The display name falls back to the id.
    displayName = root.value(QStringLiteral("displayName")).toString(newId);
    displayNameEn = root.value(QStringLiteral("displayNameEn")).toString();
    const QJsonObject app = root.value(QStringLiteral("app")).toObject();
    appShortName = app.value(QStringLiteral("shortName")).toString();
    appShortNameEn = app.value(QStringLiteral("shortNameEn")).toString();
    // The baud rate and slave address default to 115200 and 1 and are not range-checked here.
    defaultBaud = protocol.value(QStringLiteral("defaultBaud")).toInt(115200);
    defaultSlave = protocol.value(QStringLiteral("defaultSlave")).toInt(1);
    registersTotal = newRegistersTotal;
    fields = newFields;
    commands = newCommands;
    const QJsonObject plot = root.value(QStringLiteral("plot")).toObject();
    plotField = plot.value(QStringLiteral("field")).toString();
    // The plot window is at least 5 seconds, with 30 when absent; a value of 2 becomes 5.
    plotWindowSec = qMax(5, plot.value(QStringLiteral("windowSec")).toInt(30));
    return true;
}

// Returns the first field whose id matches exactly (case-sensitive), or -1 when none does.
int ProductConfig::indexOfField(const QString &fieldId) const
{
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i).id == fieldId)
            return i;
    }
    return -1;
}

int ProductConfig::plotFieldIndex() const
{
    // An empty plotField gives -1 without searching; an id that matches no field also gives -1.
    return plotField.isEmpty() ? -1 : indexOfField(plotField);
}

QString ProductConfig::shownDisplayName() const
{
    return language::pick(displayName, displayNameEn);
}

QString ProductConfig::shownAppName() const
{
    const QString shortName = language::pick(appShortName, appShortNameEn);
    // Without a short name in the chosen language, the display name stands in.
    return shortName.isEmpty() ? shownDisplayName() : shortName;
}

QString FieldSpec::shownName() const
{
    return language::pick(name, nameEn);
}

QString FieldSpec::shownUnit() const
{
    return language::pick(unit, unitEn);
}

QString FieldSpec::shownHint() const
{
    return language::pick(hint, hintEn);
}

QString CommandSpec::shownName() const
{
    return language::pick(name, nameEn);
}

QString ProductConfig::unitAndHintText(const FieldSpec &field)
{
    const QString unit = field.shownUnit();
    const QString hint = field.shownHint();
    // With both present the text is "unit（hint）"; otherwise it is whichever one is non-empty, or
    // empty.
    if (!unit.isEmpty() && !hint.isEmpty())
        return tr("%1（%2）").arg(unit, hint);
    return unit.isEmpty() ? hint : unit;
}

QString ProductConfig::literalActionText(QString text)
{
    // Each & is doubled so that Qt shows it literally instead of treating it as a shortcut marker.
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Absent, or not a number ("5" as a string), reads as -1, the same as "no limit".
qint64 ProductConfig::readLimit(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    // Only JSON numbers count, so a limit written as the string "5" reads as -1, meaning no limit.
    return value.isDouble() ? truncatedToInt64(value.toDouble()) : -1;
}
