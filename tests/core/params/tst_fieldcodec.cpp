/*
 * Tests fieldcodec, which turns a field's registers into a qint32 raw value, formats that raw
 * value as text using the field's sign, word count, scale and decimals, and encodes raw back into
 * registers. Fields come either from the built-in product in the Qt resources or from makeField.
 * The raw value keeps the register bits: a two-word unsigned field with the high bit set is
 * negative as a qint32, and a one-word signed field is zero-extended, with the sign applied only
 * when formatting. Word order, the standard baud list and the tooltip factor are covered as well.
 */
#include "core/params/fieldcodec.h"
#include "core/product/productconfig.h"
#include "resources/lmvresources.h"

#include <QtTest>

// Lets FieldSpec serve as a QTest column.
Q_DECLARE_METATYPE(FieldSpec)

namespace {

FieldSpec builtInField(const char *id)
{
    // Registers the resources so the :/products path can be opened; qFatal stops the whole run if
    // the product fails to load.
    lmv::initResources();
    ProductConfig config;
    if (!config.loadFromFile(QStringLiteral(":/products/lmv.json"), nullptr))
        qFatal("built-in product does not load");
    // QList::value gives a default-constructed FieldSpec for an index out of range.
    return config.fields.value(config.indexOfField(QString::fromLatin1(id)));
}

FieldSpec makeField(quint8 words, bool isSigned, double scale = 1.0, int decimals = 0)
{
    FieldSpec field;
    field.id = QStringLiteral("f");
    field.name = QStringLiteral("F");
    field.words = words;
    field.isSigned = isSigned;
    // Only a scale other than 1.0 marks the field as scaled.
    field.valueScaled = scale != 1.0;
    field.scale = scale;
    field.decimals = decimals;
    return field;
}

} // namespace

class TestFieldCodec : public QObject
{
    Q_OBJECT
private slots:
    void decodeAndFormat_data()
    {
        QTest::addColumn<FieldSpec>("field");
        QTest::addColumn<QList<quint16>>("registers");
        QTest::addColumn<qint32>("raw");
        QTest::addColumn<QString>("text");
        QTest::newRow("distance, scale left to the curve")
            << builtInField("distance") << QList<quint16>{0x0000, 0x04D2} << 1234 << "1234";
        QTest::newRow("offset -10") << builtInField("offset") << QList<quint16>{0xFFFF, 0xFFF6} << -10
                                    << "-10";
        QTest::newRow("ana_k 1") << builtInField("ana_k") << QList<quint16>{0x0001, 0x86A0} << 100000
                                 << "1.00000";
        QTest::newRow("ana_k -1") << builtInField("ana_k") << QList<quint16>{0xFFFE, 0x7960} << -100000
                                  << "-1.00000";
        QTest::newRow("baud") << builtInField("baud") << QList<quint16>{0x0001, 0xC200} << 115200 << "115200";
        QTest::newRow("delay 0xFFFF") << builtInField("delay") << QList<quint16>{0xFFFF} << 65535 << "65535";
        // The delay field has one word, so the second register is ignored and encoding gives back
        // only the first.
        QTest::newRow("only the field's words are read")
            << builtInField("delay") << QList<quint16>{0x0001, 0x0002} << 1 << "1";
        QTest::newRow("signed 32 lowest") << makeField(2, true) << QList<quint16>{0x8000, 0x0000}
                                          << std::numeric_limits<qint32>::min() << "-2147483648";
        QTest::newRow("signed 32 highest")
            << makeField(2, true) << QList<quint16>{0x7FFF, 0xFFFF} << 2147483647 << "2147483647";
        // 0xFFFFFFFF is -1 as a qint32, yet it formats as 4294967295 because the field is
        // unsigned.
        QTest::newRow("unsigned 32 highest")
            << makeField(2, false) << QList<quint16>{0xFFFF, 0xFFFF} << -1 << "4294967295";
        QTest::newRow("unsigned 32 high bit") << makeField(2, false) << QList<quint16>{0x8000, 0x0000}
                                              << std::numeric_limits<qint32>::min() << "2147483648";
        QTest::newRow("scaled unsigned 32 highest")
            << makeField(2, false, 0.001, 3) << QList<quint16>{0xFFFF, 0xFFFF} << -1 << "4294967.295";
        // 0xFFFFFB2C is -1236; times 0.001 that is -1.236, shown with two decimals as -1.24.
        QTest::newRow("scaled rounds to its decimals")
            << makeField(2, true, 0.001, 2) << QList<quint16>{0xFFFF, 0xFB2C} << -1236 << "-1.24";
        QTest::newRow("scale above one, no decimals")
            << makeField(1, false, 10.0) << QList<quint16>{0x04D2} << 1234 << "12340";
        // Raw is 65535, not -1; the sign comes from the field only when formatting.
        QTest::newRow("one-word signed -1, raw zero-extended")
            << makeField(1, true) << QList<quint16>{0xFFFF} << 65535 << "-1";
        QTest::newRow("one-word signed lowest")
            << makeField(1, true) << QList<quint16>{0x8000} << 32768 << "-32768";
        QTest::newRow("one-word signed highest")
            << makeField(1, true) << QList<quint16>{0x7FFF} << 32767 << "32767";
        QTest::newRow("one-word signed scaled")
            << makeField(1, true, 0.1, 1) << QList<quint16>{0xFFF6} << 65526 << "-1.0";
        // The same word as the row before, read unsigned: 65526 × 0.1 = 6552.6.
        QTest::newRow("one-word unsigned scaled")
            << makeField(1, false, 0.1, 1) << QList<quint16>{0xFFF6} << 65526 << "6552.6";
    }
    void decodeAndFormat()
    {
        QFETCH(FieldSpec, field);
        QFETCH(QList<quint16>, registers);
        QFETCH(qint32, raw);
        QFETCH(QString, text);
        QCOMPARE(fieldcodec::decodeFieldRaw(field, registers), raw);
        QCOMPARE(fieldcodec::formatFieldValue(field, raw), text);
        // Encoding must give back only the field's words, and the number conversion must
        // round-trip each raw value.
        QCOMPARE(fieldcodec::encodeFieldRaw(field, raw), registers.mid(0, field.words));
        QCOMPARE(fieldcodec::numberToRaw(field, fieldcodec::rawToNumber(field, raw)), raw);
    }

    void rawIntegerIgnoresScale()
    {
        // Scale and decimals are ignored, so the raw -100000 prints as a plain integer.
        QCOMPARE(fieldcodec::formatRawInteger(builtInField("ana_k"), -100000), QStringLiteral("-100000"));
        QCOMPARE(fieldcodec::formatRawInteger(makeField(1, false), 65535), QStringLiteral("65535"));
    }

    void shortRegisterListReadsZero()
    {
        // The missing second word reads as zero, so 0x0001 becomes the high word.
        QCOMPARE(fieldcodec::decodeFieldRaw(makeField(2, false), {0x0001}), 0x00010000);
    }

    void words_data()
    {
        QTest::addColumn<quint16>("first");
        QTest::addColumn<quint16>("second");
        QTest::addColumn<bool>("lowFirst");
        QTest::addColumn<quint32>("value");
        QTest::newRow("high first") << quint16(0x0001) << quint16(0xC200) << false << quint32(0x0001C200);
        // lowFirst swaps which register holds the low 16 bits.
        QTest::newRow("low first") << quint16(0xC200) << quint16(0x0001) << true << quint32(0x0001C200);
        QTest::newRow("all ones") << quint16(0xFFFF) << quint16(0xFFF6) << false << quint32(0xFFFFFFF6);
        QTest::newRow("high bit, low first")
            << quint16(0x0000) << quint16(0x8000) << true << quint32(0x80000000);
    }
    void words()
    {
        QFETCH(quint16, first);
        QFETCH(quint16, second);
        QFETCH(bool, lowFirst);
        QFETCH(quint32, value);
        QCOMPARE(fieldcodec::joinWords(first, second, lowFirst), value);
        // splitWords must undo joinWords in the same word order.
        QCOMPARE(fieldcodec::splitWords(static_cast<qint32>(value), lowFirst),
                 (QList<quint16>{first, second}));
    }

    void standardBaudRates()
    {
        QCOMPARE(fieldcodec::standardBaudRates(),
                 (QList<int>{1200, 2400, 4800, 9600, 14400, 19200, 38400, 57600, 76800, 115200}));
    }

    void tooltipFactor_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<qint64>("factor");
        // The expected factor is the reciprocal of the scale rounded to the nearest integer: 1/0.4
        // = 2.5 gives 3, 1/0.3 ≈ 3.33 gives 3, and 1/2 = 0.5 gives 1.
        QTest::newRow("0.00001 rounds up to 100000") << 0.00001 << qint64(100000);
        QTest::newRow("0.001") << 0.001 << qint64(1000);
        QTest::newRow("one") << 1.0 << qint64(1);
        QTest::newRow("2.5 rounds up") << 0.4 << qint64(3);
        QTest::newRow("3.33 rounds down") << 0.3 << qint64(3);
        QTest::newRow("0.5 rounds up") << 2.0 << qint64(1);
    }
    void tooltipFactor()
    {
        QFETCH(double, scale);
        QFETCH(qint64, factor);
        QCOMPARE(fieldcodec::scaledTooltipFactor(scale), factor);
    }

    void tooltipFactorOfTinyScaleStaysPositive()
    {
        // 1/1e-300 is far beyond the range of qint64, yet the factor must stay positive and above
        // 10^18.
        QVERIFY(fieldcodec::scaledTooltipFactor(1e-300) > 1000000000000000000LL);
    }
};

QTEST_APPLESS_MAIN(TestFieldCodec)
#include "tst_fieldcodec.moc"
