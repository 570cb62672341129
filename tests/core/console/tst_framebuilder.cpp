/*
 * Table-driven tests fix the text parsing behind a frame's value field and the label shown for a
 * register. parseFrameNumber reads one number, given in decimal, 0x hex or as a negative, into 32
 * bits. parseFrameValues splits a field into pieces and turns them into 16-bit words for a given
 * count. frameRegisterItemText formats a field's name with its register range. The helpers below
 * rebuild the exact error messages the code must produce.
 */
#include "core/console/framebuilder.h"

#include <QtTest>

namespace {

const QString formatError = QStringLiteral("数值格式不对：可填十进制、0x 十六进制或负数（按补码发）");
const QString emptyError = QStringLiteral("请先填「数值」");

// index is one-based: the position of the failing piece in the field.
QString rangeError(int index)
{
    return QStringLiteral("第 %1 个值超出 16 位范围（0~65535）").arg(index);
}

QString countError(int count)
{
    return QStringLiteral("「个数」是 %1，请填 %1 个值（空格分隔，如 100 200 300）；只想写一个 32 "
                          "位数时请把「个数」改成 2")
        .arg(count);
}

} // namespace

class TestFrameBuilder : public QObject
{
    Q_OBJECT
private slots:
    void parseNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<quint32>("value");
        QTest::addColumn<QString>("error");
        QTest::newRow("decimal") << "1234" << true << 1234u << "";
        QTest::newRow("blanks around") << "  65535\t" << true << 65535u << "";
        // The largest accepted values, 4294967295 and 0xFFFFFFFF, fill 32 bits. One more, as in
        // the rows below, is a format error, not a wrap.
        QTest::newRow("largest unsigned") << "4294967295" << true << 0xFFFFFFFFu << "";
        QTest::newRow("hex") << "0x1F" << true << 0x1Fu << "";
        QTest::newRow("hex upper prefix, lower digits") << "0X1f" << true << 0x1Fu << "";
        QTest::newRow("hex 32-bit") << "0xFFFFFFFF" << true << 0xFFFFFFFFu << "";
        // A negative is stored as its 32-bit two's complement: -1 gives 0xFFFFFFFF and -2147483648
        // gives 0x80000000. -2147483649 has no 32-bit pattern and is refused.
        QTest::newRow("-1 as two's complement") << "-1" << true << 0xFFFFFFFFu << "";
        QTest::newRow("smallest negative") << "-2147483648" << true << 0x80000000u << "";
        QTest::newRow("below 32-bit signed") << "-2147483649" << false << 0u << formatError;
        QTest::newRow("above 32-bit unsigned") << "4294967296" << false << 0u << formatError;
        QTest::newRow("hex above 32 bits") << "0x100000000" << false << 0u << formatError;
        QTest::newRow("prefix alone") << "0x" << false << 0u << formatError;
        QTest::newRow("garbage") << "12abc" << false << 0u << formatError;
        // Hex takes no sign. A sign in any place, a second prefix or a blank inside the number is
        // a format error.
        QTest::newRow("negative hex") << "-0x10" << false << 0u << formatError;
        QTest::newRow("second hex prefix") << "0x0x12" << false << 0u << formatError;
        QTest::newRow("plus sign") << "+4" << false << 0u << formatError;
        QTest::newRow("plus sign after hex prefix") << "0x+4" << false << 0u << formatError;
        QTest::newRow("two minus signs") << "--4" << false << 0u << formatError;
        QTest::newRow("blank after minus") << "- 4" << false << 0u << formatError;
        QTest::newRow("blank inside") << "1 2" << false << 0u << formatError;
        // Only ASCII digits count; full-width digits are refused.
        QTest::newRow("full-width digits") << "１２" << false << 0u << formatError;
        QTest::newRow("leading zeros") << "007" << true << 7u << "";
        // Empty or blank-only text gets its own message, not the format error.
        QTest::newRow("empty") << "" << false << 0u << emptyError;
        QTest::newRow("blanks only") << " \t " << false << 0u << emptyError;
    }
    void parseNumber()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(quint32, value);
        QFETCH(QString, error);
        quint32 parsed = 0;
        QString message;

        QCOMPARE(parseFrameNumber(text, &parsed, &message), ok);

        if (ok)
            QCOMPARE(parsed, value);
        else
            QCOMPARE(message, error);
    }

    void parseValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<quint16>>("values");
        QTest::addColumn<QString>("error");
        using Words = QList<quint16>;
        // With count 2, one piece is split into two words, high word first: 100000 is 0x000186A0,
        // giving 0x0001 then 0x86A0.
        QTest::newRow("one 32-bit value for count 2, high word first")
            << "100000" << 2 << Words{0x0001, 0x86A0} << "";
        QTest::newRow("hex 32-bit value for count 2") << "0x12345678" << 2 << Words{0x1234, 0x5678} << "";
        QTest::newRow("-1 for count 2 fills both words") << "-1" << 2 << Words{0xFFFF, 0xFFFF} << "";
        QTest::newRow("two separate values") << "100 200" << 2 << Words{100, 200} << "";
        QTest::newRow("-1 as 0xFFFF") << "-1" << 1 << Words{0xFFFF} << "";
        // Separate pieces must fit 16 bits, signed or unsigned, so the range is -32768 to 65535. A
        // negative is stored in two's complement, so -32768 becomes 0x8000.
        QTest::newRow("range ends") << "-32768 65535" << 2 << Words{0x8000, 0xFFFF} << "";
        // Blanks, tabs, newlines, and ASCII or full-width commas and semicolons all separate
        // pieces, and a run of them counts as one.
        QTest::newRow("every separator")
            << " 1，2；3\t4,5;6 \n7 ,; 8 " << 8 << Words{1, 2, 3, 4, 5, 6, 7, 8} << "";
        QTest::newRow("-32769 refused") << "-32769" << 1 << Words() << rangeError(1);
        QTest::newRow("65536 refused as second value") << "1 65536" << 2 << Words() << rangeError(2);
        // 4294967295 parses as a 32-bit number but is out of range as a single word, so the
        // pattern of -1 is only accepted when typed as -1.
        QTest::newRow("32-bit pattern of -1 typed unsigned refused")
            << "4294967295" << 1 << Words() << rangeError(1);
        QTest::newRow("hex above 16 bits refused") << "0x10000 1 2" << 3 << Words() << rangeError(1);
        // A piece that can't be read has its one-based position put before the format error. A
        // lone piece for count 2 keeps the plain error instead.
        QTest::newRow("second hex prefix in a piece")
            << "1 0x0x12" << 2 << Words() << QStringLiteral("第 2 个值：") + formatError;
        QTest::newRow("unreadable piece")
            << "1 x 3" << 3 << Words() << QStringLiteral("第 2 个值：") + formatError;
        // Pieces are checked in order and the first failure is reported: here the range error of
        // piece 1 wins over the unreadable piece 2.
        QTest::newRow("first failing piece wins") << "70000 y" << 2 << Words() << rangeError(1);
        QTest::newRow("single value for count 2 keeps the plain error")
            << "abc" << 2 << Words() << formatError;
        QTest::newRow("too few values") << "100" << 3 << Words() << countError(3);
        QTest::newRow("too many values") << "1 2 3" << 2 << Words() << countError(2);
        QTest::newRow("empty") << "" << 2 << Words() << emptyError;
        QTest::newRow("separators only") << " ,；, " << 1 << Words() << emptyError;
    }
    void parseValues()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(QList<quint16>, values);
        QFETCH(QString, error);
        QList<quint16> parsed;
        QString message;

        const bool ok = parseFrameValues(text, count, &parsed, &message);

        // ok is derived from an empty expected error, so every success must leave the message
        // empty. parsed is compared even on failure, and failing rows expect an empty list, so a
        // refusal keeps no partial words.
        QCOMPARE(message, error);
        QCOMPARE(ok, error.isEmpty());
        QCOMPARE(parsed, values);
    }

    void registerItemText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("words");
        QTest::addColumn<QString>("text");
        // The label is the name, two blanks, then the first register in upper-case hex padded to
        // two digits. A two-word field adds a dash and address+words-1, so 0xFF with 2 words gives
        // 0xFF-0x100.
        QTest::newRow("two-word field") << "实测距离" << 0x1E << 2 << "实测距离  0x1E-0x1F";
        QTest::newRow("one word, padded to two digits") << "从机地址" << 5 << 1 << "从机地址  0x05";
        QTest::newRow("two words, both padded") << "波特率" << 0x6 << 2 << "波特率  0x06-0x07";
        QTest::newRow("three digits") << "x" << 0x1AB << 1 << "x  0x1AB";
        QTest::newRow("range crosses a digit") << "y" << 0xFF << 2 << "y  0xFF-0x100";
    }
    void registerItemText()
    {
        QFETCH(QString, name);
        QFETCH(int, address);
        QFETCH(int, words);
        QFETCH(QString, text);
        FieldSpec field;
        field.name = name;
        field.address = quint16(address);
        field.words = quint8(words);
        QCOMPARE(frameRegisterItemText(field), text);
    }
};

QTEST_APPLESS_MAIN(TestFrameBuilder)
#include "tst_framebuilder.moc"
