/*
 * Tests the parameter backup functions: export of the built-in product's registers to JSON and
 * CSV, import of a backup into edits and skipped fields, and reading and writing backup files on
 * disk. Export tests decode what `toJson` and `toCsv` produce and compare field entries and
 * headers. Import tests feed JSON to `parseBackup` and flatten the result into strings, so one
 * comparison covers each edit's field, text and raw value and each skip's reason. File tests use
 * temporary folders, a file-size limit and a FIFO to make reads and writes fail.
 */
#include "core/params/fieldcodec.h"
#include "core/params/parambackup.h"
#include "core/product/productconfig.h"
#include "resources/lmvresources.h"
#include "support/builtinproduct.h"
#include "support/fifo.h"
#include "support/filesizelimit.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The built-in product's 36 registers as a device might hold them.
QList<quint16> deviceRegisters()
{
    // All 36 words start at 0, so any register that `set` does not touch reads back as zero.
    QList<quint16> registers;
    for (int i = 0; i < 36; ++i)
        registers.append(0);
    // Writes consecutive words from `address` on, high word first: 0x0001, 0xE240 is 65536 + 57920
    // = 123456, and 0xFFFF, 0xFFF6 read as a signed 32-bit value is -10.
    const auto set = [&](int address, std::initializer_list<quint16> words) {
        for (quint16 word : words)
            registers[address++] = word;
    };
    set(0, {3});               // version
    set(2, {0x0001, 0xE240});  // distance 123456
    set(4, {1});               // meas_en
    set(5, {7});               // slave_addr
    set(6, {0x0001, 0xC200});  // baud 115200
    set(10, {0x0000, 0x01F4}); // out1_low 500
    set(24, {250});            // delay
    set(26, {0xFFFF, 0xFFF6}); // offset -10
    set(32, {0x0002, 0x49F0}); // ana_k 150000 → 1.5
    set(34, {0xFFFE, 0x7960}); // ana_b -100000 → -1
    return registers;
}

// Returns the first entry whose id matches, or an empty object when none does, so a missing field
// fails on its empty raw and value.
QJsonObject fieldEntry(const QJsonArray &fields, const QString &id)
{
    for (const QJsonValue &field : fields) {
        if (field.toObject().value(QStringLiteral("id")).toString() == id)
            return field.toObject();
    }
    return {};
}

// Formats each edit as "id=text:raw", for example "delay=65535:65535"; `fieldIndex` must be a
// valid index into the product's fields because `at` is used.
QStringList editsOf(const ProductConfig &product, const parambackup::Import &import)
{
    QStringList edits;
    for (const parambackup::Edit &edit : import.edits)
        edits.append(
            QStringLiteral("%1=%2:%3").arg(product.fields.at(edit.fieldIndex).id, edit.text).arg(edit.raw));
    return edits;
}

// An entry with no id gives a string that starts with ": ".
QStringList skippedOf(const parambackup::Import &import)
{
    QStringList skipped;
    for (const parambackup::Skipped &skip : import.skipped)
        skipped.append(skip.fieldId + QStringLiteral(": ") + skip.reason);
    return skipped;
}

// Wraps the given entries in a header for product LMV at a fixed time; an empty argument gives an
// empty fields list.
QByteArray backup(const QByteArray &fields)
{
    return R"({"productId":"LMV","time":"2024-05-01T14:03:00+08:00","fields":[)" + fields + "]}";
}

// The read-only fields, each reported with the same reason in field order, ahead of any skips the
// import options cause.
const QStringList readOnlySkipped{"version: 只读参数，不能写入", "err_code: 只读参数，不能写入",
                                  "distance: 只读参数，不能写入"};

} // namespace

class TestParamBackup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Local time 8 hours ahead of UTC, independent of the machine's zone.
        qputenv("TZ", "CST-8");
        // Calling `tzset` makes the new TZ take effect, so the "+08:00" offsets expected below
        // hold on any machine.
        tzset();
    }

    // Each field's registers and shown value as read, and the header of the file.
    void exportJson_data()
    {
        QTest::addColumn<QString>("id");
        // Held as a list of variants so it can be compared directly with the JSON array's
        // `toVariantList`.
        QTest::addColumn<QVariantList>("raw");
        QTest::addColumn<QString>("value");
        QTest::newRow("version") << "version" << QVariantList{3} << "3";
        QTest::newRow("two words, high first") << "baud" << QVariantList{1, 0xC200} << "115200";
        QTest::newRow("signed") << "offset" << QVariantList{0xFFFF, 0xFFF6} << "-10";
        // 0x0002, 0x49F0 is 131072 + 18928 = 150000, shown scaled as "1.50000".
        QTest::newRow("scaled") << "ana_k" << QVariantList{2, 0x49F0} << "1.50000";
        QTest::newRow("read-only kept too") << "distance" << QVariantList{1, 0xE240} << "123456";
    }
    void exportJson()
    {
        QFETCH(QString, id);
        QFETCH(QVariantList, raw);
        QFETCH(QString, value);

        const ProductConfig product = builtInProduct();
        // A local time under the TZ set in `initTestCase`, exported with the offset +08:00.
        const QDateTime time(QDate(2024, 5, 1), QTime(14, 3, 0), Qt::LocalTime);
        const QJsonObject root =
            QJsonDocument::fromJson(parambackup::toJson(product, deviceRegisters(), time)).object();
        QCOMPARE(root.value("productId").toString(), QStringLiteral("LMV"));
        QCOMPARE(root.value("time").toString(), QStringLiteral("2024-05-01T14:03:00+08:00"));
        // The firmware version is the value of register 0, which holds 3 here.
        QCOMPARE(root.value("firmwareVersion").toString(), QStringLiteral("3"));
        const QJsonArray fields = root.value("fields").toArray();
        // One entry per product field, read-only fields included.
        QCOMPARE(fields.size(), product.fields.size());
        const QJsonObject entry = fieldEntry(fields, id);
        QCOMPARE(entry.value("raw").toArray().toVariantList(), raw);
        QCOMPARE(entry.value("value").toString(), value);
    }

    void exportCsv()
    {
        ProductConfig product;
        QVERIFY(product.loadFromJson(R"({"id":"P","protocol":{"registersTotal":3},"fields":[
            {"id":"a","name":"A","address":0,"unit":"mm"},
            {"id":"k","name":"K","address":1,"words":2,"unit":"um","scale":0.001,"decimals":3,
             "signed":true,"valueScaled":true,"displayUnit":"m"}]})",
                                     nullptr));
        // Set after loading so the name holds a comma and quotes, which forces CSV quoting with
        // the quotes doubled.
        product.fields[0].name = QStringLiteral("Mode, \"fast\"");
        // Field k is signed across words 1 and 2: 0xFFFFFC18 is -1000 um, and scale 0.001 gives
        // -1.000 shown in the display unit m.
        const QByteArray csv = parambackup::toCsv(product, {5, 0xFFFF, 0xFC18});
        QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
        // A one-word raw value is shown as 0x0005; a two-word value is shown as two hex words
        // separated by a space.
        QCOMPARE(csv, QStringLiteral("\uFEFFid,参数,寄存器值,数值,单位\n"
                                     "a,\"Mode, \"\"fast\"\"\",0x0005,5,mm\n"
                                     "k,K,0xFFFF 0xFC18,-1.000,m\n")
                          .toUtf8());
    }

    // What was read comes back as edits with the same raw values, except what must not.
    void roundTrip_data()
    {
        QTest::addColumn<bool>("slave");
        QTest::addColumn<bool>("baud");
        QTest::addColumn<QStringList>("skipped");
        // With neither option set, slave_addr and baud are skipped with their own reasons after
        // the read-only fields.
        QTest::newRow("address and rate left out")
            << false << false
            << readOnlySkipped +
                   QStringList{"slave_addr: 未勾选从机地址，不导入", "baud: 未勾选波特率，不导入"};
        QTest::newRow("address asked for")
            << true << false << readOnlySkipped + QStringList{"baud: 未勾选波特率，不导入"};
        QTest::newRow("both asked for") << true << true << readOnlySkipped;
    }
    void roundTrip()
    {
        QFETCH(bool, slave);
        QFETCH(bool, baud);
        QFETCH(QStringList, skipped);

        const ProductConfig product = builtInProduct();
        const QList<quint16> registers = deviceRegisters();
        parambackup::ImportOptions options;
        options.includeSlaveAddress = slave;
        options.includeBaudRate = baud;
        parambackup::Import import;
        QString error;
        // The exported JSON goes straight back into `parseBackup`, so this tests the round trip.
        QVERIFY2(parambackup::parseBackup(
                     product, parambackup::toJson(product, registers, QDateTime::currentDateTime()), options,
                     &import, &error),
                 qPrintable(error));
        QCOMPARE(skippedOf(import), skipped);
        QCOMPARE(import.firmwareVersion, QStringLiteral("3"));
        // Every field becomes either an edit or a skip; none is dropped or counted twice.
        QCOMPARE(import.edits.size() + import.skipped.size(), product.fields.size());
        for (const parambackup::Edit &edit : import.edits) {
            const FieldSpec &field = product.fields.at(edit.fieldIndex);
            QVERIFY(field.writable);
            // Each edit's raw value equals the field decoded from the device registers, starting
            // at the field's address.
            QCOMPARE(edit.raw, fieldcodec::decodeFieldRaw(field, registers.mid(field.address)));
        }
    }

    void importBackup_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QStringList>("skipped");

        QTest::newRow("another product")
            << QByteArray(R"({"productId":"LMV2","fields":[]})")
            << "参数文件属于产品 LMV2，当前产品是 LMV，不能导入" << QStringList() << QStringList();
        QTest::newRow("no product id")
            << QByteArray(R"({"fields":[]})") << "参数文件缺少产品 id（productId），不是参数备份文件"
            << QStringList() << QStringList();
        QTest::newRow("root is an array")
            << QByteArray("[]") << "参数文件的根节点必须是 JSON 对象" << QStringList() << QStringList();
        QTest::newRow("no fields list") << QByteArray(R"({"productId":"LMV","fields":{}})")
                                        << "参数文件缺少 fields 列表" << QStringList() << QStringList();
        // A megabyte of spaces is still valid JSON, so only the size limit refuses it.
        QTest::newRow("over 1 MiB") << backup(QByteArray(1024 * 1024, ' '))
                                    << "参数文件超过 1 MiB，不是参数备份文件" << QStringList()
                                    << QStringList();
        // Failures in single fields do not fail the import. meas_en 2 is over its maximum,
        // slave_addr is skipped under default options, " 65535 " is trimmed, -1.5 scales to raw
        // -150000, and "x" is not an integer.
        QTest::newRow("values checked like typed ones")
            << backup(
                   R"({"id":"meas_en","value":"2"},{"id":"slave_addr","value":"1"},)"
                   R"({"id":"delay","value":" 65535 "},{"id":"ana_k","value":"-1.5"},{"id":"offset","value":"x"})")
            << QString() << QStringList{"delay=65535:65535", "ana_k=-1.5:-150000"}
            << QStringList{"meas_en: 「测距开关」不能大于 1", "slave_addr: 未勾选从机地址，不导入",
                           "offset: 「距离偏移量」的值必须是整数（可以带负号）"};
        // JSON numbers are accepted as values; a boolean is refused as not an integer.
        QTest::newRow("values written as JSON numbers")
            << backup(R"({"id":"delay","value":20},{"id":"ana_k","value":-1.5},{"id":"offset","value":true})")
            << QString() << QStringList{"delay=20:20", "ana_k=-1.5:-150000"}
            << QStringList{"offset: 「距离偏移量」的值必须是整数（可以带负号）"};
        // Entries without an id, including the bare 7, are reported by their 1-based position (3
        // and 5); a repeated meas_en keeps its first value, 0.
        QTest::newRow("unknown, repeated and nameless entries")
            << backup(R"({"id":"nope","value":"1"},{"id":"meas_en","value":"0"},{"value":"1"},)"
                      R"({"id":"meas_en","value":"1"},7)")
            << QString() << QStringList{"meas_en=0:0"}
            << QStringList{"nope: 当前产品没有这个参数", ": 第 3 项缺少参数 id",
                           "meas_en: 参数重复出现，只取第一次的值", ": 第 5 项缺少参数 id"};
        QTest::newRow("empty backup") << backup("") << QString() << QStringList() << QStringList();
    }
    void importBackup()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        QFETCH(QStringList, edits);
        QFETCH(QStringList, skipped);

        const ProductConfig product = builtInProduct();
        parambackup::Import result;
        // A marker value: a failed parse must leave the result as it was.
        result.firmwareVersion = QStringLiteral("untouched");
        QString message;
        // The default options, under which slave_addr is skipped as shown in the "values checked
        // like typed ones" row.
        const bool ok = parambackup::parseBackup(product, json, {}, &result, &message);
        QCOMPARE(message, error);
        // Success exactly when no error message is expected.
        QCOMPARE(ok, error.isEmpty());
        QCOMPARE(editsOf(product, result), edits);
        QCOMPARE(skippedOf(result), skipped);
        if (!ok)
            QCOMPARE(result.firmwareVersion, QStringLiteral("untouched"));
    }

    void malformedJson_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("cut off") << QByteArray(R"({"productId":"LMV","fields":[)");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe", 3);
    }
    void malformedJson()
    {
        QFETCH(QByteArray, json);
        parambackup::Import result;
        QString message;
        QVERIFY(!parambackup::parseBackup(builtInProduct(), json, {}, &result, &message));
        // Each kind of broken input gets the same message prefix for invalid JSON.
        QVERIFY2(message.startsWith(QStringLiteral("参数文件不是有效的 JSON（第 ")), qPrintable(message));
    }

    void writeAndRead()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("backup.json"));
        const QByteArray content =
            parambackup::toJson(builtInProduct(), deviceRegisters(), QDateTime::currentDateTime());
        QString error;
        QVERIFY2(parambackup::writeFile(path, content, &error), qPrintable(error));
        QByteArray read;
        QVERIFY2(parambackup::readFile(path, &read, &error), qPrintable(error));
        // The file reads back byte for byte as written.
        QCOMPARE(read, content);
    }

    void readRefused_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("error");
        // `maxFileBytes` is an inclusive bound: exactly the limit is read, one byte more is
        // refused.
        QTest::newRow("exactly 1 MiB") << parambackup::maxFileBytes << QString();
        QTest::newRow("one byte more") << parambackup::maxFileBytes + 1 << "%1 超过 1 MiB，不是参数备份文件";
        // A negative size means no file is created.
        QTest::newRow("missing") << qint64(-1) << "无法打开 %1：No such file or directory";
    }
    void readRefused()
    {
        QFETCH(qint64, size);
        QFETCH(QString, error);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.json"));
        if (size >= 0) {
            QFile file(path);
            // `resize` fills the file with zero bytes; `readFile` reads them without parsing.
            QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(size));
        }
        QByteArray content;
        QString message;
        QCOMPARE(parambackup::readFile(path, &content, &message), error.isEmpty());
        // The message names the path with native separators.
        QCOMPARE(message, error.isEmpty() ? QString() : error.arg(QDir::toNativeSeparators(path)));
        // A refused read leaves the content empty.
        QCOMPARE(content.size(), error.isEmpty() ? int(size) : 0);
    }

    // A failed export says which file and leaves what was there before, however
    // small the export: a few KiB wait in the file's buffer until it is committed.
    void writeFails_data()
    {
        QTest::addColumn<bool>("folderInTheWay");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("size");
        // A folder sits where the file would go, with no size limit.
        QTest::newRow("path is a folder") << true << -1 << 100;
        // A 3000-byte export under a 1024-byte limit fails partway through writing or when it is
        // committed.
        QTest::newRow("disk full, small export") << false << 1024 << 3000;
        QTest::newRow("disk full, large export") << false << 1024 << 64 * 1024;
        QTest::newRow("disk full before the first byte") << false << 0 << 3000;
    }
    void writeFails()
    {
        QFETCH(bool, folderInTheWay);
        QFETCH(int, limit);
        QFETCH(int, size);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("backup.json"));
        if (folderInTheWay)
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("backup.json")));
        else
            QVERIFY(parambackup::writeFile(path, "old", nullptr));
        QString error;
        bool ok = false;
        {
            // Scoped so the limit is lifted before the checks below read the folder and file; a
            // negative limit means unlimited.
            FileSizeLimit full(limit < 0 ? RLIM_INFINITY : rlim_t(limit));
            QVERIFY(full.isApplied());
            ok = parambackup::writeFile(path, QByteArray(size, 'x'), &error);
        }
        QVERIFY(!ok);
        QVERIFY2(error.startsWith(QStringLiteral("无法写入 %1：").arg(QDir::toNativeSeparators(path))),
                 qPrintable(error));
        // Only the target is left in the folder, so a failed write leaves no partial or extra
        // file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList{"backup.json"});
        if (!folderInTheWay) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("old"));
        }
    }

    // A FIFO named like a backup would block the open until a writer came.
    void readRefusesAFifo()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.json"));
        Fifo fifo(path);
        QVERIFY(fifo.isMade());
        QByteArray content;
        QString message;
        // `readFile` refuses the FIFO instead of waiting on it.
        QVERIFY(!parambackup::readFile(path, &content, &message));
        QCOMPARE(message, QStringLiteral("无法打开 %1：不是普通文件（可能是管道、设备或文件夹）")
                              .arg(QDir::toNativeSeparators(path)));
    }
};

// Runs the tests with a non-GUI application object.
QTEST_GUILESS_MAIN(TestParamBackup)
#include "tst_parambackup.moc"
