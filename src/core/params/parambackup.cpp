/*
 * Saves the read register map as a JSON or CSV backup, and turns a JSON backup back into edits for
 * the parameter table. Both exports decode each field with fieldRaw and the shared codec, so "raw"
 * and "value" match what the table shows. readFile caps the size before parseBackup sees the
 * bytes. parseBackup checks the document as a whole; importField then passes each entry through
 * skipReason and paramvalidation, so a bad entry only lands in skipped.
 */
#include "core/params/parambackup.h"

#include "core/diskfile.h"
#include "core/windowtext.h"
#include "core/params/fieldcodec.h"
#include "core/params/paramvalidation.h"
#include "core/product/fieldroles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringList>

namespace parambackup {

namespace {

QString fileName(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

qint32 fieldRaw(const FieldSpec &field, const QList<quint16> &registers)
{
    // Hands the codec everything from the field's address on; words beyond the list read as 0, so
    // an empty map exports zeros.
    return fieldcodec::decodeFieldRaw(field, registers.mid(field.address));
}

QString firmwareVersion(const ProductConfig &product, const QList<quint16> &registers)
{
    // A product without a version field writes an empty firmwareVersion.
    const int index = fieldroles::versionFieldIndex(product);
    if (index < 0)
        return {};
    const FieldSpec &version = product.fields.at(index);
    return fieldcodec::formatFieldValue(version, fieldRaw(version, registers));
}

// Local time with its offset, e.g. 2024-05-01T14:03:00+08:00, so the file tells when it was
// taken wherever it is read.
QString isoTimeWithOffset(const QDateTime &time)
{
    // The instant and wall-clock time stay the same; only the time spec becomes an explicit
    // offset.
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate);
}

QJsonObject fieldObject(const FieldSpec &field, qint32 raw)
{
    QJsonArray words;
    // Address order, high word first, the same order decodeFieldRaw reads, so re-reading "raw"
    // gives the same raw value.
    for (quint16 word : fieldcodec::encodeFieldRaw(field, raw))
        words.append(int(word));
    return {{QStringLiteral("id"), field.id},
            {QStringLiteral("name"), field.name},
            {QStringLiteral("raw"), words},
            {QStringLiteral("value"), fieldcodec::formatFieldValue(field, raw)}};
}

// "0x0001 0xC200": stays text in a spreadsheet, leading zeros and all.
QString hexWords(const FieldSpec &field, qint32 raw)
{
    QStringList words;
    for (quint16 word : fieldcodec::encodeFieldRaw(field, raw))
        words.append(QLatin1String("0x") + QStringLiteral("%1").arg(word, 4, 16, QLatin1Char('0')).toUpper());
    return words.join(QLatin1Char(' '));
}

// A cell holding a separator, a quote or a line break is quoted, its quotes doubled.
QString csvCell(QString text)
{
    // a,b becomes "a,b"; say "hi" becomes "say ""hi""" once it is wrapped in quotes.
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString csvLine(const QStringList &cells)
{
    QStringList quoted;
    for (const QString &cell : cells)
        quoted.append(csvCell(cell));
    return quoted.join(QLatin1Char(',')) + QLatin1Char('\n');
}

bool fail(QString *error, const QString &message)
{
    // error may be null for a caller that only needs the result.
    if (error)
        *error = message;
    return false;
}

// Why the entry cannot become an edit, or empty when it can. seen collects the field ids.
QString skipReason(const ProductConfig &product, const QString &id, int index, QSet<QString> *seen,
                   const ImportOptions &options)
{
    // An unknown id is rejected before the duplicate test and is never put in seen.
    if (index < 0)
        return WindowText::tr("当前产品没有这个参数");
    if (seen->contains(id))
        return WindowText::tr("参数重复出现，只取第一次的值");
    // The id is recorded before the writable and option checks, so a later duplicate is skipped
    // even when its first occurrence was skipped too.
    seen->insert(id);
    const FieldSpec &field = product.fields.at(index);
    if (!field.writable)
        return WindowText::tr("只读参数，不能写入");
    if (fieldroles::isSlaveAddress(field) && !options.includeSlaveAddress)
        return WindowText::tr("未勾选从机地址，不导入");
    if (fieldroles::isBaudRate(field) && !options.includeBaudRate)
        return WindowText::tr("未勾选波特率，不导入");
    return {};
}

// A value written as a JSON number, as in a file made by hand or by a script, counts as the
// number's text; anything else but a string as no text.
QString valueText(const QJsonValue &value)
{
    // The number 9600 gives "9600" and 1.5 gives "1.5"; a bool, null, array or object gives empty
    // text, which is still passed to validateAndEncode.
    return value.isDouble() ? value.toVariant().toString() : value.toString();
}

void importField(const ProductConfig &product, const QJsonObject &entry, int entryNumber,
                 const ImportOptions &options, QSet<QString> *seen, Import *result)
{
    const QString id = entry.value(QStringLiteral("id")).toString();
    // entryNumber counts from 1. An entry that is not an object arrives as an empty object and is
    // reported here.
    if (id.isEmpty()) {
        result->skipped.append({id, WindowText::tr("第 %1 项缺少参数 id").arg(entryNumber)});
        return;
    }
    const int index = product.indexOfField(id);
    const QString reason = skipReason(product, id, index, seen, options);
    if (!reason.isEmpty()) {
        result->skipped.append({id, reason});
        return;
    }
    // The same trimmed text is validated and then kept in the Edit, so the table shows what was
    // checked.
    const QString text = valueText(entry.value(QStringLiteral("value"))).trimmed();
    qint32 raw = 0;
    QString invalid;
    if (!paramvalidation::validateAndEncode(product.fields.at(index), text, &raw, &invalid)) {
        result->skipped.append({id, invalid});
        return;
    }
    result->edits.append({index, text, raw});
}

} // namespace

QByteArray toJson(const ProductConfig &product, const QList<quint16> &registers, const QDateTime &time)
{
    QJsonArray fields;
    for (const FieldSpec &field : product.fields)
        fields.append(fieldObject(field, fieldRaw(field, registers)));
    const QJsonObject root{{QStringLiteral("productId"), product.id},
                           {QStringLiteral("time"), isoTimeWithOffset(time)},
                           {QStringLiteral("firmwareVersion"), firmwareVersion(product, registers)},
                           {QStringLiteral("fields"), fields}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

QByteArray toCsv(const ProductConfig &product, const QList<quint16> &registers)
{
    // The column names stay as they are whatever language the window shows.
    QString text =
        QChar(0xFEFF) + csvLine({QStringLiteral("id"), QStringLiteral("参数"), QStringLiteral("寄存器值"),
                                 QStringLiteral("数值"), QStringLiteral("单位")});
    for (const FieldSpec &field : product.fields) {
        const qint32 raw = fieldRaw(field, registers);
        text += csvLine({field.id, field.name, hexWords(field, raw), fieldcodec::formatFieldValue(field, raw),
                         field.valueScaled ? field.displayUnit : field.unit});
    }
    return text.toUtf8();
}

bool writeFile(const QString &path, const QByteArray &content, QString *error)
{
    QString reason;
    // diskfile's own reason follows the file name in the message.
    if (!diskfile::replaceWhole(path, content, &reason))
        return fail(error, WindowText::tr("无法写入 %1：%2").arg(fileName(path), reason));
    return true;
}

bool readFile(const QString &path, QByteArray *content, QString *error)
{
    QFile file;
    QString reason;
    if (!diskfile::openRegular(&file, path, &reason))
        return fail(error, WindowText::tr("无法打开 %1：%2").arg(fileName(path), reason));
    const QString tooLarge = WindowText::tr("%1 超过 1 MiB，不是参数备份文件").arg(fileName(path));
    // The reported size is checked before any byte is read.
    if (file.size() > maxFileBytes)
        return fail(error, tooLarge);
    // Reading one byte more than allowed also refuses a file that grew since its size was taken.
    const QByteArray data = file.read(maxFileBytes + 1);
    if (data.size() > maxFileBytes)
        return fail(error, tooLarge);
    *content = data;
    return true;
}

bool parseBackup(const ProductConfig &product, const QByteArray &json, const ImportOptions &options,
                 Import *result, QString *error)
{
    // Checked again here because parseBackup may be given bytes that did not come from readFile.
    if (json.size() > maxFileBytes)
        return fail(error, WindowText::tr("参数文件超过 1 MiB，不是参数备份文件"));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // offset is the byte position at which parsing stopped.
    if (parseError.error != QJsonParseError::NoError) {
        return fail(error, WindowText::tr("参数文件不是有效的 JSON（第 %1 字节）：%2")
                               .arg(parseError.offset)
                               .arg(parseError.errorString()));
    }
    if (!document.isObject())
        return fail(error, WindowText::tr("参数文件的根节点必须是 JSON 对象"));
    const QJsonObject root = document.object();
    const QString productId = root.value(QStringLiteral("productId")).toString();
    if (productId.isEmpty())
        return fail(error, WindowText::tr("参数文件缺少产品 id（productId），不是参数备份文件"));
    // The id must match exactly; a backup never crosses to another product.
    if (productId != product.id)
        return fail(
            error, WindowText::tr("参数文件属于产品 %1，当前产品是 %2，不能导入").arg(productId, product.id));
    const QJsonValue fields = root.value(QStringLiteral("fields"));
    if (!fields.isArray())
        return fail(error, WindowText::tr("参数文件缺少 fields 列表"));

    // Everything is gathered locally and copied to *result only at the end, so each failure above
    // leaves *result untouched.
    Import parsed;
    parsed.time = root.value(QStringLiteral("time")).toString();
    parsed.firmwareVersion = root.value(QStringLiteral("firmwareVersion")).toString();
    QSet<QString> seen;
    const QJsonArray entries = fields.toArray();
    // Entries are taken in file order, so edits and skipped keep that order and the first
    // occurrence of an id wins.
    for (int i = 0; i < entries.size(); ++i)
        importField(product, entries.at(i).toObject(), i + 1, options, &seen, &parsed);
    *result = parsed;
    return true;
}

} // namespace parambackup
