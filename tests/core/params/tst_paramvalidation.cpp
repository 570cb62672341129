/*
 * Table-driven checks of paramvalidation::validateAndEncode across its three paths: unsigned
 * integers, signed integers and scaled decimals, plus one-word fields that hold a 16-bit pattern.
 * Each row either names the exact refusal message or gives the raw qint32 the text must encode to.
 * Each accepted raw is then passed through fieldcodec's encode, decode and format, so the table
 * also pins the round trip back to display text. Fields come from the built-in product, or are
 * built by makeField for limits and widths the product lacks. A last test checks the register
 * order of a 32-bit value.
 */
#include "core/params/fieldcodec.h"
#include "support/builtinproduct.h"
#include "core/params/paramvalidation.h"
#include "core/product/productconfig.h"
#include "resources/lmvresources.h"

#include <QtTest>

// Registers FieldSpec as a metatype so it can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(FieldSpec)

namespace {

// Builds a writable field with a fixed id. valueScaled is set only when scale differs from 1.0, so
// a scale of 1.0 gives a plain integer field and 0.01 gives a scaled one. min and max are raw
// register values: with scale 0.01, min -500 and max 1000 read as -5.00 and 10.00.
FieldSpec makeField(const char *name, quint8 words, bool isSigned, double scale, int decimals, qint64 min,
                    qint64 max)
{
    FieldSpec field;
    field.id = QStringLiteral("f");
    field.name = QString::fromUtf8(name);
    field.words = words;
    field.writable = true;
    field.isSigned = isSigned;
    field.valueScaled = scale != 1.0;
    field.scale = scale;
    field.decimals = decimals;
    field.min = min;
    field.max = max;
    return field;
}

} // namespace

class TestParamValidation : public QObject
{
    Q_OBJECT
private slots:
    // A row with an error must be refused with exactly that message; a row without one must
    // give the raw value, and reading that raw value back from the registers it is written
    // to must show the text "shown".
    void validate_data()
    {
        QTest::addColumn<FieldSpec>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::addColumn<qint32>("raw");
        QTest::addColumn<QString>("shown");
        const ProductConfig product = builtInProduct();
        // QList::value gives a default FieldSpec when indexOfField finds nothing, so a misspelled
        // id yields an empty field rather than an out-of-range access.
        const auto field = [&](const char *id) { return product.fields.value(product.indexOfField(id)); };
        const auto refused = [](const char *row, const FieldSpec &f, const QString &text,
                                const QString &error) {
            // Refusal rows carry raw 0 and an empty shown text; validate returns before reading
            // either.
            QTest::newRow(row) << f << text << error << 0 << QString();
        };
        const auto accepted = [](const char *row, const FieldSpec &f, const QString &text, qint32 raw,
                                 const QString &shown) {
            QTest::newRow(row) << f << text << QString() << raw << shown;
        };

        // Path C: unsigned integers.
        const FieldSpec slave = field("slave_addr");
        refused("slave 0 below min", slave, "0", "「从机地址」不能小于 1");
        refused("slave 256 above max", slave, "256", "「从机地址」不能大于 255");
        // The width check comes before the field limits: 70000 is refused as wider than 16 bits,
        // not as above 255.
        refused("slave 70000: 16 bits before limits", slave, "70000", "「从机地址」是 16 位参数，最大 65535");
        // A sign, a decimal point, a hex prefix and blank text all fail the format check before
        // any limit is looked at.
        refused("slave -1", slave, "-1", "「从机地址」的值必须是非负整数");
        refused("slave -0", slave, "-0", "「从机地址」的值必须是非负整数");
        refused("slave decimal", slave, "1.5", "「从机地址」的值必须是非负整数");
        refused("slave hex", slave, "0x10", "「从机地址」的值必须是非负整数");
        refused("slave empty", slave, "  ", "「从机地址」的值必须是非负整数");
        accepted("slave 12", slave, "12", 12, "12");
        // Spaces and tabs around the number are trimmed before parsing.
        accepted("slave trimmed", slave, " \t12 ", 12, "12");
        accepted("meas_en min 0 is a limit", field("meas_en"), "0", 0, "0");
        refused("meas_en 2", field("meas_en"), "2", "「测距开关」不能大于 1");
        accepted("delay 65535", field("delay"), "65535", 65535, "65535");
        refused("delay 65536", field("delay"), "65536", "「输出延时」是 16 位参数，最大 65535");
        accepted("baud 115200", field("baud"), "115200", 115200, "115200");
        // 4294967295 is 0xFFFFFFFF, held in the qint32 as -1 and shown again as unsigned. One
        // more, 4294967296, fails the format check rather than the width check.
        accepted("baud 32-bit highest", field("baud"), "4294967295", -1, "4294967295");
        refused("baud beyond 32 bits", field("baud"), "4294967296", "「波特率」的值必须是非负整数");

        // Path B: signed integers.
        const FieldSpec offset = field("offset");
        accepted("offset -10", offset, "-10", -10, "-10");
        accepted("offset lowest", offset, "-2147483648", std::numeric_limits<qint32>::min(), "-2147483648");
        refused("offset decimal", offset, "1.5", "「距离偏移量」的值必须是整数（可以带负号）");
        refused("offset empty", offset, "", "「距离偏移量」的值必须是整数（可以带负号）");
        // 3000000000 parses but is wider than 32 signed bits, so the range message is given.
        // Twenty digits do not parse as an integer at all, so the format message is given instead.
        refused("offset 3000000000", offset, "3000000000",
                "「距离偏移量」是 32 位有符号参数，范围 -2147483648 ~ 2147483647");
        refused("offset beyond 64 bits", offset, "99999999999999999999",
                "「距离偏移量」的值必须是整数（可以带负号）");
        // A two-word signed field with raw limits of -100 and 100 shows that limits apply after
        // parsing and that a bound itself is accepted.
        const FieldSpec bounded = makeField("B", 2, true, 1.0, 0, -100, 100);
        refused("signed below min", bounded, "-101", "「B」不能小于 -100");
        refused("signed above max", bounded, "101", "「B」不能大于 100");
        accepted("signed at min", bounded, "-100", -100, "-100");

        // Path A: scaled decimals.
        const FieldSpec anaK = field("ana_k");
        // These rows encode 1.5 to 150000, so each unit of text is 100000 raw; the value is shown
        // back with five decimals.
        accepted("ana_k 1.5", anaK, "1.5", 150000, "1.50000");
        // Halves round toward positive: 0.000005 is 0.5 raw and becomes 1, while -0.000005 is -0.5
        // raw and becomes 0.
        accepted("ana_k +0.5 rounds up", anaK, "0.000005", 1, "0.00001");
        accepted("ana_k -0.5 rounds up", anaK, "-0.000005", 0, "0.00000");
        accepted("ana_k -1", anaK, "-1", -100000, "-1.00000");
        // 30000 scales to 3000000000, which fits 32 bits only as unsigned, so the signed range
        // message is given. 50000 scales past any 32-bit value and gets the storable-range
        // message, as do -50000 and inf.
        refused("ana_k 30000", anaK, "30000",
                "「模拟量 K」是 32 位有符号参数，范围 -2147483648 ~ 2147483647");
        refused("ana_k 50000", anaK, "50000", "「模拟量 K」超出可存储范围");
        refused("ana_k -50000", anaK, "-50000", "「模拟量 K」超出可存储范围");
        refused("ana_k inf", anaK, "inf", "「模拟量 K」超出可存储范围");
        // nan and a comma used as the decimal separator are both format errors, not range errors.
        refused("ana_k abc", anaK, "abc", "「模拟量 K」的值必须是数字，可以带小数点或负号");
        refused("ana_k nan", anaK, "nan", "「模拟量 K」的值必须是数字，可以带小数点或负号");
        refused("ana_k comma", anaK, "1,5", "「模拟量 K」的值必须是数字，可以带小数点或负号");
        const FieldSpec scaledLimits = makeField("S", 2, true, 0.01, 2, -500, 1000);
        // Scaled limits are reported in display units with the field's decimals: raw -500 at scale
        // 0.01 is shown as -5.00.
        refused("scaled below min", scaledLimits, "-5.01", "「S」小于下限 -5.00");
        refused("scaled above max", scaledLimits, "10.01", "「S」大于上限 10.00");
        accepted("scaled at max", scaledLimits, "10", 1000, "10.00");
        const FieldSpec scaledUnsigned = makeField("U", 2, false, 0.001, 3, -1, -1);
        // An unsigned scaled field refuses any negative value. 4294967.295 at scale 0.001 is
        // 4294967295 raw, which is held as -1.
        refused("scaled unsigned negative", scaledUnsigned, "-0.001", "「U」必须是非负数");
        accepted("scaled unsigned highest", scaledUnsigned, "4294967.295", -1, "4294967.295");

        // One-word fields marked signed or scaled hold what one register holds.
        const FieldSpec signed16 = makeField("S16", 1, true, 1.0, 0, -1, -1);
        // One-word signed values encode to their 16-bit pattern, not a sign-extended qint32: -1
        // gives 0xFFFF and -32768 gives 0x8000. The codec round trip must turn these back into the
        // signed text.
        accepted("signed16 -1 is 0xFFFF", signed16, "-1", 0xFFFF, "-1");
        accepted("signed16 lowest", signed16, "-32768", 0x8000, "-32768");
        accepted("signed16 highest", signed16, "32767", 32767, "32767");
        refused("signed16 32768", signed16, "32768", "「S16」是 16 位有符号参数，范围 -32768 ~ 32767");
        refused("signed16 -32769", signed16, "-32769", "「S16」是 16 位有符号参数，范围 -32768 ~ 32767");
        const FieldSpec signed16Limits = makeField("L16", 1, true, 1.0, 0, -200, 300);
        refused("signed16 below min", signed16Limits, "-201", "「L16」不能小于 -200");
        // -200 encodes as 65536 - 200 = 65336, which is 0xFF38.
        accepted("signed16 at min", signed16Limits, "-200", 0xFF38, "-200");
        const FieldSpec scaled16 = makeField("K16", 1, true, 0.1, 1, -100, -1);
        // Scaling happens before the 16-bit check. -0.1 at scale 0.1 is raw -1, giving 0xFFFF.
        // 3276.8 is raw 32768, one past the signed 16-bit top.
        accepted("scaled16 -0.1", scaled16, "-0.1", 0xFFFF, "-0.1");
        refused("scaled16 beyond 16 bits", scaled16, "3276.8",
                "「K16」是 16 位有符号参数，范围 -32768 ~ 32767");
        refused("scaled16 below min shown scaled", scaled16, "-10.1", "「K16」小于下限 -10.0");
        const FieldSpec unsigned16 = makeField("U16", 1, false, 0.1, 1, -1, -1);
        // 6553.5 is raw 65535, the full word; 6553.6 is raw 65536 and is refused as wider than 16
        // bits.
        accepted("unsigned scaled16 highest", unsigned16, "6553.5", 0xFFFF, "6553.5");
        refused("unsigned scaled16 65536", unsigned16, "6553.6", "「U16」是 16 位参数，最大 65535");
        refused("unsigned scaled16 negative", unsigned16, "-0.1", "「U16」必须是非负数");

        // The name goes in once; a "%2" in it is not taken for the limit.
        refused("placeholder in the name", makeField("P%2", 1, false, 1.0, 0, -1, 5), "6",
                "「P%2」不能大于 5");
    }
    void validate()
    {
        QFETCH(FieldSpec, field);
        QFETCH(QString, text);
        QFETCH(QString, error);
        QFETCH(qint32, raw);
        QFETCH(QString, shown);

        // Pre-set to a sentinel, so a refused row can prove that the output was left untouched.
        qint32 encoded = 12345;
        QString message;
        const bool ok = paramvalidation::validateAndEncode(field, text, &encoded, &message);
        if (!error.isEmpty()) {
            QCOMPARE(message, error);
            QVERIFY(!ok);
            QCOMPARE(encoded, 12345);
            return;
        }
        // When an accepted row fails, the message is printed to show why.
        QVERIFY2(ok, qPrintable(message));
        QCOMPARE(encoded, raw);
        // Encodes raw into registers and decodes them back. The result must equal raw for one-word
        // and two-word fields alike, and must then format as the text shown.
        const qint32 readBack = fieldcodec::decodeFieldRaw(field, fieldcodec::encodeFieldRaw(field, raw));
        QCOMPARE(readBack, raw);
        QCOMPARE(fieldcodec::formatFieldValue(field, readBack), shown);
    }

    void baudGoesOutHighWordFirst()
    {
        const ProductConfig product = builtInProduct();
        const FieldSpec baud = product.fields.at(product.indexOfField(QStringLiteral("baud")));
        qint32 raw = 0;
        QVERIFY(paramvalidation::validateAndEncode(baud, QStringLiteral("115200"), &raw, nullptr));
        // 115200 is 0x0001C200; splitWords must give the high word 0x0001 before the low word
        // 0xC200.
        QCOMPARE(fieldcodec::splitWords(raw, false), (QList<quint16>{0x0001, 0xC200}));
    }
};

// No application object is created, since these checks use neither an event loop nor signals.
QTEST_APPLESS_MAIN(TestParamValidation)
#include "tst_paramvalidation.moc"
