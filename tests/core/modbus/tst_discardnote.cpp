/*
 * Tests DiscardNote, which collects bytes thrown away while waiting for an answer and names one
 * discard as the likeliest cause of a missing answer. Each note call passes the bytes, a reason
 * text and the run's full length; text renders the chosen discard with its reason and its bytes in
 * hex, and clear starts over for the next request.
 */
#include "core/modbus/discardnote.h"
#include "core/modbus/modbusrtu.h"

#include <QtTest>

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// A whole answer from slave 2, with its own correct CRC.
QByteArray answerFromSlave2()
{
    // appendCrc makes this a frame that passes its CRC check, unlike the noise rows.
    return ModbusRtu::appendCrc(hex("0203020102"));
}

} // namespace

class TestDiscardNote : public QObject
{
    Q_OBJECT

private slots:
    // The discard that explains a missing answer best is named, whatever came first.
    void namesTheLikeliestCause_data()
    {
        QTest::addColumn<QList<QByteArray>>("discards");
        QTest::addColumn<QString>("text");
        // Each discard's reason is a letter by its place: A, B, ...
        const auto fromSlave2 = [](char reason) {
            return QStringLiteral("丢弃数据帧（%1）：%2")
                .arg(QString(QLatin1Char(reason)),
                     QString::fromLatin1(answerFromSlave2().toHex(' ').toUpper()));
        };
        QTest::newRow("nothing") << QList<QByteArray>{} << QString();
        // With only noise, the first discard is the one named.
        QTest::newRow("noise only") << QList<QByteArray>{hex("00ff"), hex("13")} << "丢弃数据帧（A）：00 FF";
        // A whole frame outranks noise whichever came first, so its own letter appears.
        QTest::newRow("noise, then another slave's answer")
            << QList<QByteArray>{hex("00ff"), answerFromSlave2()} << fromSlave2('B');
        QTest::newRow("another slave's answer, then noise")
            << QList<QByteArray>{answerFromSlave2(), hex("00ff")} << fromSlave2('A');
        // Only the first 64 bytes are shown, followed by the run's full length.
        QTest::newRow("a long run, cut") << QList<QByteArray>{QByteArray(300, '\x11')}
                                         << QStringLiteral("丢弃数据帧（A）：%1 …（共 300 字节）")
                                                .arg(QStringLiteral("11 ").repeated(64).trimmed());
    }
    void namesTheLikeliestCause()
    {
        QFETCH(QList<QByteArray>, discards);
        QFETCH(QString, text);
        DiscardNote note;
        char reason = 'A';
        for (const QByteArray &discard : discards)
            note.note(discard, QString(QLatin1Char(reason++)), discard.size());
        QCOMPARE(note.text(), text);
        QCOMPARE(note.isEmpty(), text.isEmpty());
    }

    // The master hands over only the first bytes of a long run, with its length.
    void aRunTheMasterCutIsToldWithItsLength()
    {
        DiscardNote note;
        // Only the cut bytes are passed, yet the text still reports the full 300.
        note.note(QByteArray(DiscardNote::shownBytes, '\x11'), QStringLiteral("A"), 300);
        QCOMPARE(note.text(), QStringLiteral("丢弃数据帧（A）：%1 …（共 300 字节）")
                                  .arg(QStringLiteral("11 ").repeated(64).trimmed()));
    }

    void clearForgetsTheLastRequest()
    {
        DiscardNote note;
        note.note(answerFromSlave2(), QStringLiteral("B"), answerFromSlave2().size());
        note.clear();
        QVERIFY(note.isEmpty());
        // clear also forgets that a whole frame was seen, so the noise noted after it is the one
        // named.
        QVERIFY(!note.hasWholeFrame());
        note.note(hex("00ff"), QStringLiteral("A"), 2);
        QCOMPARE(note.text(), QStringLiteral("丢弃数据帧（A）：00 FF"));
    }
};

QTEST_GUILESS_MAIN(TestDiscardNote)
#include "tst_discardnote.moc"
