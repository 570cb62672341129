/*
 * Checks three helpers on one FieldSpec per row. plotRaw joins register words into a raw unsigned
 * value, plotValue scales that value, and formatPlotValue prints it with the field's fixed number
 * of decimals.
 */
#include "core/sampling/plotvalue.h"

#include <QtTest>

class TestPlotValue : public QObject
{
    Q_OBJECT
private slots:
    void decode_data()
    {
        QTest::addColumn<int>("words");
        QTest::addColumn<bool>("isSigned");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QList<quint16>>("values");
        QTest::addColumn<quint32>("raw");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("distance 1234 mm")
            << 1 << false << 0.001 << 3 << QList<quint16>{1234} << 1234u << 1.234 << "1.234";
        // High word first: 0x0001 and 0x0002 give 1 × 65536 + 2 = 65538.
        QTest::newRow("32-bit high word first")
            << 2 << false << 1.0 << 0 << QList<quint16>{0x0001, 0x0002} << 65538u << 65538.0 << "65538";
        // isSigned leaves the value as is: 0xFFFF, 0xFFF6 stays 4294967286 and scales to
        // 4294967.286.
        QTest::newRow("signed 32-bit not sign-extended")
            << 2 << true << 0.001 << 3 << QList<quint16>{0xFFFF, 0xFFF6} << 4294967286u << 4294967.286
            << "4294967.286";
        QTest::newRow("signed 16-bit not sign-extended")
            << 1 << true << 1.0 << 0 << QList<quint16>{0xFFFF} << 65535u << 65535.0 << "65535";
        // 0.5 printed with 2 decimals is padded to 0.50.
        QTest::newRow("decimals pad with zeros")
            << 1 << false << 0.1 << 2 << QList<quint16>{5} << 5u << 0.5 << "0.50";
        QTest::newRow("scaled up, no decimals")
            << 1 << false << 10.0 << 0 << QList<quint16>{7} << 7u << 70.0 << "70";
        // With two words but only one value the absent low word counts as 0, giving 65536.
        QTest::newRow("missing low word counts as 0")
            << 2 << false << 1.0 << 0 << QList<quint16>{0x0001} << 65536u << 65536.0 << "65536";
    }
    void decode()
    {
        QFETCH(int, words);
        QFETCH(bool, isSigned);
        QFETCH(double, scale);
        QFETCH(int, decimals);
        QFETCH(QList<quint16>, values);
        QFETCH(quint32, raw);
        QFETCH(double, value);
        QFETCH(QString, text);
        FieldSpec field;
        field.words = quint8(words);
        field.isSigned = isSigned;
        field.scale = scale;
        field.decimals = decimals;

        QCOMPARE(plotRaw(field, values), raw);
        QCOMPARE(plotValue(field, raw), value);
        QCOMPARE(formatPlotValue(field, raw), text);
    }
};

QTEST_APPLESS_MAIN(TestPlotValue)
#include "tst_plotvalue.moc"
