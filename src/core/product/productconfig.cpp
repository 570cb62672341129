/*
 * Loads a product description from a JSON file into ProductConfig and validates it. The text is
 * first held to a byte limit, parsed by QJsonDocument and scanned by jsontextcheck for repeated
 * keys and raw control characters. Members are then read through MemberReader objects that share
 * one problem string, so the first broken rule in any of them stops the reads that follow and
 * every later read gives its fallback. Fields and commands are built in temporaries, and the
 * record's members are assigned only when no problem was found, so a failed load leaves the
 * previous product in place.
 */
#include "core/product/productconfig.h"

#include "core/diskfile.h"
#include "core/language.h"
#include "core/product/jsontextcheck.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QLocale>
#include <QStringList>

#include <cmath>
#include <limits>
#include <utility>

namespace {

// Stores the message only when error is non-null and returns false, so callers can end with return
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
    // 2^63 is exact as a double; converting a double at or beyond it to qint64 is undefined, so
    // such values are clamped before the cast, e.g. 1e30 gives the qint64 maximum.
    constexpr double twoPow63 = 9223372036854775808.0;
    if (number >= twoPow63)
        return std::numeric_limits<qint64>::max();
    if (number <= -twoPow63)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(number);
}

// A value as a message shows it: numbers as written, texts quoted and cut short.
QString shownValue(const QJsonValue &value)
{
    switch (value.type()) {
    // Whole numbers below 1e15 convert to qint64 exactly and show without a fraction; others use
    // the shortest form, so 2.5 stays 2.5 and 1e20 shows in exponent form.
    case QJsonValue::Double: {
        const double number = value.toDouble();
        return std::trunc(number) == number && std::fabs(number) < 1e15
                   ? QString::number(qint64(number))
                   : QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::String: {
        const QString text = value.toString();
        // Texts over 40 characters are cut to their first 40 followed by an ellipsis.
        return QLatin1Char('"') + (text.size() > 40 ? text.left(40) + QStringLiteral("…") : text) +
               QLatin1Char('"');
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return QStringLiteral("[…]");
    case QJsonValue::Object:
        return QStringLiteral("{…}");
    default:
        // Null and also Undefined, which is what members.value gives for a missing key.
        return QStringLiteral("null");
    }
}

// Reads the members of one JSON object with their JSON types checked. A missing member
// gives the fallback; a member of another type is the problem, named by its key. The first
// problem is kept in *problem; every read after it gives the fallback.
class MemberReader
{
public:
    // owner: how messages name the object, e.g. "protocol" ("protocol.defaultSlave") or,
    // for an element of a list, "fields[2] (distance)" ("fields[2] (distance) 的 words").
    MemberReader(QJsonObject object, QString owner, bool isElement, QString *problem)
        : members(std::move(object)), ownerName(std::move(owner)), element(isElement), firstProblem(problem)
    {
    }

    void setOwner(const QString &owner) { ownerName = owner; }
    // Several readers may point at the same problem string, so a problem recorded by one makes
    // failed() true for all of them.
    bool failed() const { return !firstProblem->isEmpty(); }

    // An element gives "fields[2] (distance) 的 words"; an object reader gives
    // "protocol.defaultSlave", or the bare key when the owner is empty, as for the root.
    QString name(const QString &key) const
    {
        if (element)
            return ProductConfig::tr("%1 的 %2").arg(ownerName, key);
        return ownerName.isEmpty() ? key : ownerName + QLatin1Char('.') + key;
    }
    QString shown(const QString &key) const { return shownValue(members.value(key)); }

    void refuse(const QString &message)
    {
        // Only the first message is kept; later ones are dropped.
        if (!failed())
            *firstProblem = message;
    }
    // "<key> 应在 min~max，文件中是 <value>" unless the value is within.
    void requireRange(const QString &key, qint64 value, qint64 min, qint64 max)
    {
        // The value shown is the one in the file, not the saturated integer, so 1e20 is reported
        // as written.
        if (value < min || value > max)
            refuse(ProductConfig::tr("%1 应在 %2~%3，文件中是 %4")
                       .arg(name(key), QString::number(min), QString::number(max), shown(key)));
    }

    QString text(const QString &key, const QString &fallback = QString())
    {
        const QJsonValue value =
            present(key, QJsonValue::String, ProductConfig::tr("%1 应为字符串，文件中是 %2"));
        if (value.isUndefined())
            return fallback;
        const QString read = value.toString();
        // A text with a NUL is refused but still returned; the caller goes by failed() or the
        // problem string.
        if (read.contains(QChar(0)))
            refuse(ProductConfig::tr("%1 含有 NUL 字符").arg(name(key)));
        return read;
    }
    bool flag(const QString &key)
    {
        // A missing or wrongly typed flag gives false.
        return present(key, QJsonValue::Bool, ProductConfig::tr("%1 应为 true 或 false，文件中是 %2"))
            .toBool();
    }
    double number(const QString &key, double fallback)
    {
        return present(key, QJsonValue::Double, ProductConfig::tr("%1 应为数字，文件中是 %2"))
            .toDouble(fallback);
    }
    // A number without a fraction; 1e20 is one and saturates, for the range check to refuse.
    qint64 integer(const QString &key, qint64 fallback)
    {
        const QString notInteger = ProductConfig::tr("%1 应为整数，文件中是 %2");
        const QJsonValue value = present(key, QJsonValue::Double, notInteger);
        if (value.isUndefined())
            return fallback;
        const double number = value.toDouble();
        // A fraction such as 2.5 is refused and gives the fallback; a huge whole number passes
        // here and saturates in truncatedToInt64.
        if (std::trunc(number) != number) {
            refuse(notInteger.arg(name(key), shown(key)));
            return fallback;
        }
        return truncatedToInt64(number);
    }
    QJsonObject object(const QString &key)
    {
        // A missing object gives an empty one, so a reader over it gives every fallback without a
        // problem.
        return present(key, QJsonValue::Object, ProductConfig::tr("%1 应为 JSON 对象，文件中是 %2"))
            .toObject();
    }
    QJsonArray array(const QString &key)
    {
        return present(key, QJsonValue::Array, ProductConfig::tr("%1 应为数组，文件中是 %2")).toArray();
    }

private:
    // The member when it is there with the wanted type; else undefined, and a problem
    // when it is there with another type.
    QJsonValue present(const QString &key, QJsonValue::Type wanted, const QString &wrongType)
    {
        // Once a problem is held every read returns undefined, so each accessor falls back and no
        // later message replaces the first.
        const QJsonValue value = members.value(key);
        if (failed() || value.isUndefined())
            return QJsonValue(QJsonValue::Undefined);
        if (value.type() != wanted) {
            refuse(wrongType.arg(name(key), shown(key)));
            return QJsonValue(QJsonValue::Undefined);
        }
        return value;
    }

    QJsonObject members;
    QString ownerName;
    bool element;
    // Not owned: the string belongs to the caller and must outlive the reader.
    QString *firstProblem;
};

// The element of a list as an object; anything else is the problem.
QJsonObject elementObject(const QJsonValue &element, const QString &elementName, QString *problem)
{
    // The message goes straight into *problem, and toObject then gives an empty object, so every
    // read from this element's reader returns its fallback.
    if (!element.isObject())
        *problem = ProductConfig::tr("%1 应为 JSON 对象，文件中是 %2").arg(elementName, shownValue(element));
    return element.toObject();
}

// A raw register value is 32 bits, signed or not: a limit lies within both readings.
constexpr qint64 lowestLimit = std::numeric_limits<qint32>::min();
// Together these cover the signed 32-bit reading down to -2147483648 and the unsigned one up to
// 4294967295; the fallback -1 lies within.
constexpr qint64 highestLimit = std::numeric_limits<quint32>::max();

void readTexts(MemberReader &reader, FieldSpec *field)
{
    // Only the exact text rw makes a field writable; a missing or any other access leaves it
    // read-only.
    field->writable = reader.text(QStringLiteral("access")) == QLatin1String("rw");
    field->isSigned = reader.flag(QStringLiteral("signed"));
    field->valueScaled = reader.flag(QStringLiteral("valueScaled"));
    field->unit = reader.text(QStringLiteral("unit"));
    field->hint = reader.text(QStringLiteral("hint"));
    field->nameEn = reader.text(QStringLiteral("nameEn"));
    field->unitEn = reader.text(QStringLiteral("unitEn"));
    field->hintEn = reader.text(QStringLiteral("hintEn"));
    field->displayUnit = reader.text(QStringLiteral("displayUnit"));
}

void readLimits(MemberReader &reader, FieldSpec *field)
{
    // -1 stands for no limit and is also the fallback, so a limit of -1 in the file cannot be told
    // from none.
    for (const auto &limit : {std::make_pair(QStringLiteral("min"), &field->min),
                              std::make_pair(QStringLiteral("max"), &field->max)}) {
        *limit.second = reader.integer(limit.first, -1);
        // The range check is skipped once a problem is held, since the value is then only the
        // fallback.
        if (!reader.failed())
            reader.requireRange(limit.first, *limit.second, lowestLimit, highestLimit);
    }
}

// Fills *field from one element of "fields"; returns the message of the first broken rule,
// or an empty text.
QString parseField(const QJsonValue &element, int index, qint32 registersTotal, FieldSpec *field)
{
    const QString elementName = QStringLiteral("fields[%1]").arg(index);
    QString problem;
    // The reader writes into the local problem, which is what this function returns.
    MemberReader reader(elementObject(element, elementName, &problem), elementName, true, &problem);
    field->id = reader.text(QStringLiteral("id"));
    field->name = reader.text(QStringLiteral("name"));
    if (reader.failed())
        return problem;
    // Missing members read as empty texts, so this covers both absent and empty id or name.
    if (field->id.isEmpty() || field->name.isEmpty())
        return ProductConfig::tr("fields[%1] 缺少 id 或 name").arg(index);
    // From here on messages name the field by index and id, e.g. fields[2] (distance) 的 words.
    reader.setOwner(QStringLiteral("%1 (%2)").arg(elementName, field->id));
    const auto rule = [&](const QString &text) { return text.arg(QString::number(index), field->id); };

    const qint64 address = reader.integer(QStringLiteral("address"), -1);
    if (reader.failed())
        return problem;
    // A missing address reads as -1, and shown() of a missing member would say null, so -1 is
    // written out; with registersTotal 32 the range shown is 0~31.
    if (address < 0 || address >= registersTotal)
        return ProductConfig::tr("fields[%1] (%2) 的 address=%3 超出 0~%4")
            .arg(QString::number(index), field->id,
                 address == -1 ? QStringLiteral("-1") : reader.shown(QStringLiteral("address")),
                 QString::number(registersTotal - 1));
    const qint64 words = reader.integer(QStringLiteral("words"), 1);
    if (reader.failed())
        return problem;
    if (words != 1 && words != 2)
        return rule(ProductConfig::tr("fields[%1] (%2) 的 words 只能是 1 或 2"));
    // With registersTotal 32, address 31 and words 2 end at register 32 and are refused.
    if (address + words > registersTotal)
        return rule(ProductConfig::tr("fields[%1] (%2) 结束地址超出 registersTotal"));
    // address is below registersTotal, which loadFromJson keeps within maxRegistersTotal, so the
    // 16-bit member receives it unchanged.
    field->address = static_cast<quint16>(address);
    field->words = static_cast<quint8>(words);

    // Problems from readTexts are picked up by the failed() check after scale.
    readTexts(reader, field);
    field->scale = reader.number(QStringLiteral("scale"), 1.0);
    if (reader.failed())
        return problem;
    // Scaled values are divided by scale when entered, so zero is refused.
    if (field->scale == 0.0)
        return rule(ProductConfig::tr("fields[%1] (%2) 的 scale 不能为 0"));
    const qint64 decimals = reader.integer(QStringLiteral("decimals"), 0);
    if (reader.failed())
        return problem;
    if (decimals < 0 || decimals > 6)
        return rule(ProductConfig::tr("fields[%1] (%2) 的 decimals 应在 0~6"));
    field->decimals = int(decimals);
    readLimits(reader, field);
    // Empty unless readLimits recorded a problem.
    return problem;
}

QString parseFields(const QJsonArray &array, qint32 registersTotal, QList<FieldSpec> *fields)
{
    // The first broken element ends the parse; elements already appended are dropped by
    // loadFromJson, which does not assign fields on failure.
    for (int i = 0; i < array.size(); ++i) {
        FieldSpec field;
        const QString problem = parseField(array.at(i), i, registersTotal, &field);
        if (!problem.isEmpty())
            return problem;
        fields->append(field);
    }
    return {};
}

// A command's value is one register: its unsigned or its signed reading.
QString parseCommand(const QJsonValue &element, int index, qint32 registersTotal, CommandSpec *command)
{
    const QString elementName = QStringLiteral("commands[%1]").arg(index);
    QString problem;
    MemberReader reader(elementObject(element, elementName, &problem), elementName, true, &problem);
    command->name = reader.text(QStringLiteral("name"));
    const qint64 address = reader.integer(QStringLiteral("address"), -1);
    if (reader.failed())
        return problem;
    // A name problem and an address problem share one message; a missing address reads as -1 and
    // falls here.
    if (command->name.isEmpty() || address < 0 || address >= registersTotal)
        return ProductConfig::tr("commands[%1] 名字或 address 不合法").arg(index);
    command->address = static_cast<quint16>(address);
    const qint64 value = reader.integer(QStringLiteral("value"), 0);
    // -32768 to 65535 admits both readings of one register; the cast below turns -1 into 65535.
    reader.requireRange(QStringLiteral("value"), value, std::numeric_limits<qint16>::min(),
                        std::numeric_limits<quint16>::max());
    command->value = static_cast<quint16>(value);
    // Read after the range check, so a refused value leaves nameEn empty.
    command->nameEn = reader.text(QStringLiteral("nameEn"));
    return problem;
}

QString parseCommands(const QJsonArray &array, qint32 registersTotal, QList<CommandSpec> *commands)
{
    for (int j = 0; j < array.size(); ++j) {
        CommandSpec command;
        const QString problem = parseCommand(array.at(j), j, registersTotal, &command);
        if (!problem.isEmpty())
            return problem;
        // Commands are only appended when valid; a missing commands array is an empty one and
        // yields no commands.
        commands->append(command);
    }
    return {};
}

QString tooLargeMessage(qint64 bytes)
{
    return ProductConfig::tr("产品文件过大（%1 字节），最多 1 MiB").arg(bytes);
}

QString supportedBaudText()
{
    QStringList rates;
    for (int rate : ProductConfig::supportedBaudRates())
        rates.append(QString::number(rate));
    // Joined with slashes, e.g. 1200/2400/…/115200.
    return rates.join(QLatin1Char('/'));
}

// What the parser lets pass: a key given twice, a raw control character in a text.
QString textProblem(const QByteArray &json)
{
    // Run only on text the parser has accepted, as jsontextcheck expects.
    const jsontextcheck::Problem found = jsontextcheck::findProblem(json);
    switch (found.kind) {
    case jsontextcheck::Problem::DuplicateKey:
        return ProductConfig::tr("键 %1 重复出现").arg(found.path);
    case jsontextcheck::Problem::RawControlCharacter:
        return ProductConfig::tr("%1 含有未转义的控制字符（如 NUL）").arg(found.path);
    case jsontextcheck::Problem::None:
        break;
    }
    return {};
}

} // namespace

bool ProductConfig::loadFromFile(const QString &path, QString *error)
{
    QFile file;
    QString reason;
    if (!diskfile::openRegular(&file, path, &reason))
        return fail(error, tr("无法打开 %1：%2").arg(path, reason));
    // The size is checked before reading, so an oversized file is refused without being read.
    if (file.size() > maxDocumentBytes)
        return fail(error, tooLargeMessage(file.size()));
    // One byte more than allowed, so that a file that grows meanwhile is still refused by
    // loadFromJson instead of being read without end.
    return loadFromJson(file.read(maxDocumentBytes + 1), error);
}

bool ProductConfig::loadFromJson(const QByteArray &json, QString *error)
{
    // Checked again here for callers that pass bytes directly and for a file that grew after its
    // size was taken.
    if (json.size() > maxDocumentBytes)
        return fail(error, tooLargeMessage(json.size()));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(error, tr("JSON 语法错误（第 %1 字节）：%2")
                               .arg(QString::number(parseError.offset), parseError.errorString()));
    if (!document.isObject())
        return fail(error, tr("根节点必须是 JSON 对象"));
    QString problem = textProblem(json);
    if (!problem.isEmpty())
        return fail(error, problem);

    // An empty owner names root members by their bare key.
    MemberReader root(document.object(), QString(), false, &problem);
    const QString newId = root.text(QStringLiteral("id"));
    if (root.failed())
        return fail(error, problem);
    if (newId.isEmpty())
        return fail(error, tr("缺少 id 字段"));
    // A missing protocol object gives registersTotal 32, defaultBaud 115200 and defaultSlave 1.
    MemberReader protocol(root.object(QStringLiteral("protocol")), QStringLiteral("protocol"), false,
                          &problem);
    const qint64 newRegistersTotal = protocol.integer(QStringLiteral("registersTotal"), 32);
    if (protocol.failed())
        return fail(error, problem);
    if (newRegistersTotal <= 0)
        return fail(error, tr("protocol.registersTotal 必须大于 0"));
    // Register addresses and request quantities are 16-bit on the wire.
    if (newRegistersTotal > maxRegistersTotal)
        return fail(error, tr("protocol.registersTotal 不能大于 65535"));
    // Compared before narrowing, so that 2^32 + 9600 is not taken for 9600.
    const qint64 newDefaultBaud = protocol.integer(QStringLiteral("defaultBaud"), 115200);
    // The check against the int maximum keeps the int() cast from wrapping before contains()
    // compares.
    const bool baudSupported = newDefaultBaud <= std::numeric_limits<int>::max() &&
                               supportedBaudRates().contains(int(newDefaultBaud));
    if (!protocol.failed() && !baudSupported)
        protocol.refuse(tr("protocol.defaultBaud 应为支持的波特率之一（%1），文件中是 %2")
                            .arg(supportedBaudText(), protocol.shown(QStringLiteral("defaultBaud"))));
    // 0 is the broadcast address, which no device answers; 248 to 255 are reserved.
    const qint64 newDefaultSlave = protocol.integer(QStringLiteral("defaultSlave"), 1);
    // Recorded in the shared problem and caught by the root.failed() check below.
    protocol.requireRange(QStringLiteral("defaultSlave"), newDefaultSlave, 1, 247);
    const QJsonArray fieldArray = root.array(QStringLiteral("fields"));
    // Root and protocol share one problem string, so this also stops on a protocol problem.
    if (root.failed())
        return fail(error, problem);
    // A missing fields member reads as an empty array and is refused here too.
    if (fieldArray.isEmpty())
        return fail(error, tr("fields 不能为空"));
    if (fieldArray.size() > maxFields)
        return fail(error, tr("fields 不能多于 1000 个（有 %1 个）").arg(fieldArray.size()));

    QList<FieldSpec> newFields;
    // problem is empty here, since root.failed() was false, so this assignment loses nothing.
    problem = parseFields(fieldArray, qint32(newRegistersTotal), &newFields);
    // Read apart from the assignment below, which would overwrite the reader's problem.
    const QJsonArray commandArray = root.array(QStringLiteral("commands"));
    QList<CommandSpec> newCommands;
    // Commands are parsed only when every field was valid; otherwise the field's message stands.
    if (problem.isEmpty())
        problem = parseCommands(commandArray, qint32(newRegistersTotal), &newCommands);
    // Without a displayName the product id is shown.
    const QString newDisplayName = root.text(QStringLiteral("displayName"), newId);
    const QString newDisplayNameEn = root.text(QStringLiteral("displayNameEn"));
    // app and plot are optional; their readers write into the same problem, so a problem recorded
    // earlier makes them give fallbacks.
    MemberReader app(root.object(QStringLiteral("app")), QStringLiteral("app"), false, &problem);
    const QString newAppShortName = app.text(QStringLiteral("shortName"));
    const QString newAppShortNameEn = app.text(QStringLiteral("shortNameEn"));
    MemberReader plot(root.object(QStringLiteral("plot")), QStringLiteral("plot"), false, &problem);
    const QString newPlotField = plot.text(QStringLiteral("field"));
    const qint64 newWindowSec = plot.integer(QStringLiteral("windowSec"), 30);
    // Only held to the 32-bit range here; small and negative values are raised below.
    plot.requireRange(QStringLiteral("windowSec"), newWindowSec, std::numeric_limits<qint32>::min(),
                      std::numeric_limits<qint32>::max());
    // The one check covers every reader, since all of them share this string.
    if (!problem.isEmpty())
        return fail(error, problem);

    // Every rule held: only now does the record change.
    id = newId;
    displayName = newDisplayName;
    displayNameEn = newDisplayNameEn;
    appShortName = newAppShortName;
    appShortNameEn = newAppShortNameEn;
    defaultBaud = qint32(newDefaultBaud);
    defaultSlave = qint32(newDefaultSlave);
    registersTotal = qint32(newRegistersTotal);
    // The temporaries are copied only now, so a failed load never leaves a half-filled list.
    fields = newFields;
    commands = newCommands;
    plotField = newPlotField;
    // A window under 5 s, e.g. 2 or -10, becomes 5.
    plotWindowSec = qMax(5, qint32(newWindowSec));
    return true;
}

QList<int> ProductConfig::supportedBaudRates()
{
    // Also the values loadFromJson accepts for protocol.defaultBaud.
    return {1200, 2400, 4800, 9600, 14400, 19200, 38400, 57600, 76800, 115200};
}

int ProductConfig::indexOfField(const QString &fieldId) const
{
    // Ids are not checked for uniqueness, so the first field with the id wins; -1 when none has
    // it.
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i).id == fieldId)
            return i;
    }
    return -1;
}

int ProductConfig::plotFieldIndex() const
{
    // No plot field and an id no field has both give -1.
    return plotField.isEmpty() ? -1 : indexOfField(plotField);
}

QString ProductConfig::shownDisplayName() const
{
    return language::pick(displayName, displayNameEn);
}

QString ProductConfig::shownAppName() const
{
    const QString shortName = language::pick(appShortName, appShortNameEn);
    // The display name stands in when the chosen short name is empty.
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
    // Both texts give unit（hint）; with one of them empty the other is returned, and with both
    // empty an empty text.
    if (!unit.isEmpty() && !hint.isEmpty())
        return tr("%1（%2）").arg(unit, hint);
    return unit.isEmpty() ? hint : unit;
}

QString ProductConfig::literalActionText(QString text)
{
    // A single & in a Qt action text marks a shortcut letter, so doubling it shows the character
    // as written: A&B becomes A&&B.
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}
