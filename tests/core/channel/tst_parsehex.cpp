/*
 * Table-driven check of `SerialPort::parseHex`, which turns typed hex text into bytes or reports
 * why it cannot. Good rows accept spaces, commas, tabs and line breaks as separators and a 0x or
 * 0X prefix at the start of a token. They expect the bytes and an empty error. Bad rows expect
 * empty bytes and one of three messages: empty, odd digit count, or the first illegal character.
 * Some rows fix which message wins when several apply. Each row runs twice, once with an error
 * pointer and once with nullptr, and both runs must give the same bytes.
 */
#include "core/channel/serialport.h"

#include <QtTest>

class TestParseHex : public QObject
{
    Q_OBJECT
private slots:
    void parseHex_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        // The three expected messages; `illegal` takes the offending character through %1.
        const QString empty = QStringLiteral("内容为空");
        const QString odd = QStringLiteral("HEX 字符数必须是偶数（2 个字符 = 1 个字节）");
        const QString illegal = QStringLiteral("存在非法的十六进制字符：%1");

        QTest::newRow("spaces") << "01 03 00 00" << QByteArray::fromHex("01030000") << QString();
        QTest::newRow("commas") << "01,03,00,00" << QByteArray::fromHex("01030000") << QString();
        QTest::newRow("prefixes") << "0x01 0x03 0x00 0x00" << QByteArray::fromHex("01030000") << QString();
        QTest::newRow("packed") << "01030000" << QByteArray::fromHex("01030000") << QString();
        QTest::newRow("prefixes and commas") << "0x01,0x03" << QByteArray::fromHex("0103") << QString();
        QTest::newRow("upper-case prefix") << "0X0a" << QByteArray::fromHex("0a") << QString();
        QTest::newRow("tabs, mixed case") << "aB\tcD" << QByteArray::fromHex("abcd") << QString();
        QTest::newRow("line breaks separate")
            << "01 03\n00 00\r\n00 01" << QByteArray::fromHex("010300000001") << QString();
        // A prefix covers its whole token, so a packed token after it still yields one byte per
        // two digits: "0x0103" gives 01 03.
        QTest::newRow("prefix before a packed token") << "0x0103" << QByteArray::fromHex("0103") << QString();
        // An x is accepted only right after a 0 that starts a token; anywhere else it is the
        // character the error names.
        QTest::newRow("x starting a token") << "10 x5" << QByteArray() << illegal.arg("x");
        QTest::newRow("second prefix") << "0x0x12" << QByteArray() << illegal.arg("x");
        QTest::newRow("prefix inside a token") << "010x03" << QByteArray() << illegal.arg("x");
        QTest::newRow("odd count") << "01 03 0" << QByteArray() << odd;
        QTest::newRow("odd count over lines") << "0103\n5" << QByteArray() << odd;
        // \v is not taken as a separator, though \t, \n and \r are.
        QTest::newRow("vertical tab") << "01\v3" << QByteArray() << illegal.arg("\v");
        QTest::newRow("semicolon") << "01;03;" << QByteArray() << illegal.arg(";");
        QTest::newRow("full-width comma") << "01，03，" << QByteArray() << illegal.arg("，");
        // Both g and h are illegal; only the first one met is named.
        QTest::newRow("first illegal one named") << "0g1h" << QByteArray() << illegal.arg("g");
        // The emoji is a surrogate pair in QString; the message must carry the whole character,
        // not one half of it.
        QTest::newRow("character beyond the BMP whole") << "01😀" << QByteArray() << illegal.arg("😀");
        QTest::newRow("empty") << "" << QByteArray() << empty;
        QTest::newRow("only separators") << " ,\t " << QByteArray() << empty;
        // Tokens made only of a prefix leave no digits, so the text counts as empty rather than
        // odd.
        QTest::newRow("only a prefix") << "0x" << QByteArray() << empty;
        QTest::newRow("empty before odd") << "0X, 0x" << QByteArray() << empty;
        // "0g1" is both odd and illegal; the row expects the odd-count message, so that check is
        // expected to come first.
        QTest::newRow("odd before illegal") << "0g1" << QByteArray() << odd;
    }
    void parseHex()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        // Preset so the comparison shows that `parseHex` overwrites the error on every call,
        // clearing it on success.
        QString reported = QStringLiteral("left over from before");
        QCOMPARE(SerialPort::parseHex(text, &reported), bytes);
        QCOMPARE(reported, error);
        // A null error pointer must be accepted and must not change the bytes returned.
        QCOMPARE(SerialPort::parseHex(text, nullptr), bytes);
    }
};

QTEST_APPLESS_MAIN(TestParseHex)
#include "tst_parsehex.moc"
