#include "core/modbus/busturn.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

using Kind = BusTurn::Kind;

// The sampling loop as the turn sees it, noting what the turn asks of it.
struct PollLoopStandIn final : PollLoop
{
    // The sampling state the turn reads through isRunning; tests set it directly.
    bool running = false;
    // Points at the Bench's list; the Bench constructor sets it before any turn is asked.
    QStringList *events = nullptr;
    bool isRunning() const override { return running; }
    // Writes pause sampling as soon as they are asked for, before they are granted: the probe test
    // sees the pause while the probe still holds the bus.
    void pauseForWrite(Kind kind) override
    {
        *events << (kind == Kind::Command ? QStringLiteral("pause for command")
                                          : QStringLiteral("pause for batch"));
    }
    void resumeAfterWrite() override { *events << QStringLiteral("resume"); }
};

struct Bench
{
    // Read by the turn through the lambda below, so a test that changes it changes what the turn
    // sees at its next check.
    bool open = true;
    QStringList events;
    PollLoopStandIn sampling;
    // Declared after events and sampling, so both exist when the turn is built and connected.
    BusTurn turn{[this] { return open; }};

    Bench()
    {
        sampling.events = &events;
        turn.setPollLoop(&sampling);
        QObject::connect(&turn, &BusTurn::writeWaiting, [this] { events << QStringLiteral("write waits"); });
        QObject::connect(&turn, &BusTurn::writeGranted,
                         [this] { events << QStringLiteral("write granted"); });
    }

    // Asks for a turn whose start is noted as "start <name>".
    BusTurn::Ticket ask(Kind kind, const QString &name)
    {
        // request fills in the ticket by reference; release later zeroes it, as
        // aFreeBusIsGrantedAtOnce checks.
        BusTurn::Ticket ticket = 0;
        turn.request(kind, ticket, [this, name] { events << QStringLiteral("start ") + name; });
        return ticket;
    }
};

} // namespace

// Lets Kind serve as a QTest data column.
Q_DECLARE_METATYPE(Kind)

class TestBusTurn : public QObject
{
    Q_OBJECT

private slots:
    void aFreeBusIsGrantedAtOnce_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QStringList>("expected");
        // Reads and probes just start; a write first pauses sampling, then emits writeGranted,
        // then runs its start, in that order.
        QTest::newRow("poll") << Kind::Poll << QStringList{"start it"};
        QTest::newRow("read all") << Kind::ReadAll << QStringList{"start it"};
        QTest::newRow("batch write") << Kind::BatchWrite
                                     << QStringList{"pause for batch", "write granted", "start it"};
        QTest::newRow("command") << Kind::Command
                                 << QStringList{"pause for command", "write granted", "start it"};
        QTest::newRow("probe") << Kind::Probe << QStringList{"start it"};
    }
    void aFreeBusIsGrantedAtOnce()
    {
        QFETCH(Kind, kind);
        QFETCH(QStringList, expected);
        Bench b;
        QVERIFY(b.turn.isQuiet());
        BusTurn::Ticket ticket = b.ask(kind, QStringLiteral("it"));
        QCOMPARE(b.events, expected);
        QVERIFY(b.turn.isHeldBy(kind));
        QVERIFY(!b.turn.isQuiet());

        // Releasing a write resumes sampling, even though the loop was not running here.
        b.turn.release(ticket);
        QCOMPARE(ticket, BusTurn::Ticket(0));
        QVERIFY(b.turn.isQuiet());
        QCOMPARE(b.events.endsWith(QStringLiteral("resume")),
                 kind == Kind::BatchWrite || kind == Kind::Command);
    }

    // The write waits for the poll already sent; it starts when the poll's
    // turn ends and sampling resumes when its own does.
    void aWriteWaitsForThePollInFlightAndSamplingResumesAfterIt()
    {
        Bench b;
        // With sampling running, the poll's turn stands for a sample request already on the line.
        b.sampling.running = true;
        BusTurn::Ticket poll = b.ask(Kind::Poll, QStringLiteral("poll"));
        b.events.clear();

        // The write pauses sampling at once but must wait for the poll, which writeWaiting
        // reports.
        BusTurn::Ticket write = b.ask(Kind::BatchWrite, QStringLiteral("batch"));
        QCOMPARE(b.events, (QStringList{"pause for batch", "write waits"}));
        QVERIFY(b.turn.writeWaitsForPoll());
        QVERIFY(b.turn.writeUnderWay());

        b.turn.release(poll);
        QCOMPARE(b.events, (QStringList{"pause for batch", "write waits", "write granted", "start batch"}));
        QVERIFY(!b.turn.writeWaitsForPoll());
        QVERIFY(b.turn.isHeldBy(Kind::BatchWrite));

        b.turn.release(write);
        QCOMPARE(b.events.last(), QStringLiteral("resume"));
        QVERIFY(!b.turn.writeUnderWay());
        // The first release zeroed write, so this second one does nothing and resume is not sent
        // twice.
        b.turn.release(write);
        QCOMPARE(b.events.count(QStringLiteral("resume")), 1);
    }

    // Whatever is asked while a probe awaits its answer is refused by nothing
    // and waits for that answer; it starts as soon as the probe's turn ends.
    void aRequestWaitsForTheProbeInFlight_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QStringList>("whileProbing");
        QTest::addColumn<QStringList>("afterProbe");
        // Writes still pause sampling at once but are granted only when the probe's turn ends;
        // reads, polls and probes simply wait.
        QTest::newRow("command") << Kind::Command << QStringList{"pause for command"}
                                 << QStringList{"write granted", "start it"};
        QTest::newRow("batch write") << Kind::BatchWrite << QStringList{"pause for batch"}
                                     << QStringList{"write granted", "start it"};
        QTest::newRow("read all") << Kind::ReadAll << QStringList() << QStringList{"start it"};
        QTest::newRow("poll") << Kind::Poll << QStringList() << QStringList{"start it"};
        QTest::newRow("another probe") << Kind::Probe << QStringList() << QStringList{"start it"};
    }
    void aRequestWaitsForTheProbeInFlight()
    {
        QFETCH(Kind, kind);
        QFETCH(QStringList, whileProbing);
        QFETCH(QStringList, afterProbe);
        Bench b;
        BusTurn::Ticket probe = b.ask(Kind::Probe, QStringLiteral("probe"));
        QVERIFY(b.turn.isHeldBy(Kind::Probe));
        b.events.clear();

        // Nothing is refused while a probe holds the bus.
        QCOMPARE(b.turn.refusal(kind), QString());
        BusTurn::Ticket ticket = b.ask(kind, QStringLiteral("it"));
        QCOMPARE(b.events, whileProbing);
        QVERIFY(b.turn.has(ticket));
        QVERIFY(!b.turn.isQuiet());

        b.turn.release(probe);
        QCOMPARE(b.events, whileProbing + afterProbe);
        QVERIFY(b.turn.isHeldBy(kind));
    }

    void refusals_data()
    {
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("sampling");
        // What holds the bus, then what waits for it.
        QTest::addColumn<QList<Kind>>("asked");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("refusal");
        const QList<Kind> none;
        // A poll holds the bus while sampling runs, with a batch queued behind it.
        const QList<Kind> batchWaitsForPoll{Kind::Poll, Kind::BatchWrite};
        // With the port closed, starting sampling is refused.
        QTest::newRow("sampling, port closed")
            << false << false << none << Kind::Poll << "请先打开串口再开始采集";
        QTest::newRow("sampling, a batch") << true << false << QList<Kind>{Kind::BatchWrite} << Kind::Poll
                                           << "参数正在写入，请等写完再开始采集";
        // A pending write outranks the closed port: the refusal names the write, not the port.
        QTest::newRow("sampling, a command, port closed") << false << false << QList<Kind>{Kind::Command}
                                                          << Kind::Poll << "参数正在写入，请等写完再开始采集";
        // An empty refusal means the request may queue: a poll behind a read-all, a read-all
        // behind another, a batch or a command behind a poll.
        QTest::newRow("sampling, a read") << true << false << QList<Kind>{Kind::ReadAll} << Kind::Poll << "";
        QTest::newRow("read, port closed")
            << false << true << none << Kind::ReadAll << "串口未打开，无法读取";
        // Reading all is refused while sampling runs, even with nothing holding the bus.
        QTest::newRow("read, sampling")
            << true << true << none << Kind::ReadAll << "曲线正在采集，请先点「停止采集」再读取全部参数";
        QTest::newRow("read, a command") << true << false << QList<Kind>{Kind::Command} << Kind::ReadAll
                                         << "正在批量写入参数，请等写完再读取";
        QTest::newRow("read, again") << true << false << QList<Kind>{Kind::ReadAll} << Kind::ReadAll << "";
        QTest::newRow("batch, port closed")
            << false << false << none << Kind::BatchWrite << "串口未打开，无法写入";
        QTest::newRow("batch, a command") << true << false << QList<Kind>{Kind::Command} << Kind::BatchWrite
                                          << "正在发送命令，请等设备应答后再写入参数";
        QTest::newRow("batch, a batch waits")
            << true << true << batchWaitsForPoll << Kind::BatchWrite << "上一批参数还在写入，请等写完再点";
        QTest::newRow("batch, a read") << true << false << QList<Kind>{Kind::ReadAll} << Kind::BatchWrite
                                       << "正在读取全部参数，请等读完再写入";
        QTest::newRow("batch, a poll") << true << true << QList<Kind>{Kind::Poll} << Kind::BatchWrite << "";
        QTest::newRow("command, port closed")
            << false << false << none << Kind::Command << "串口未打开，无法写入";
        // While a command, a read-all or a batch step awaits its answer, a new command gets the
        // same busy refusal.
        QTest::newRow("command, a command") << true << false << QList<Kind>{Kind::Command} << Kind::Command
                                            << "设备正忙：上一个请求还在等待应答，请稍后再发命令";
        QTest::newRow("command, a read") << true << false << QList<Kind>{Kind::ReadAll} << Kind::Command
                                         << "设备正忙：上一个请求还在等待应答，请稍后再发命令";
        QTest::newRow("command, a batch's step")
            << true << false << QList<Kind>{Kind::BatchWrite} << Kind::Command
            << "设备正忙：上一个请求还在等待应答，请稍后再发命令";
        // Once a batch waits behind a poll, both another batch and a command are told the previous
        // batch is still being written.
        QTest::newRow("command, a batch waits")
            << true << true << batchWaitsForPoll << Kind::Command << "上一批参数还在写入，请等写完再点";
        QTest::newRow("command, a poll") << true << true << QList<Kind>{Kind::Poll} << Kind::Command << "";
    }
    void refusals()
    {
        QFETCH(bool, open);
        QFETCH(bool, sampling);
        QFETCH(QList<Kind>, asked);
        QFETCH(Kind, kind);
        QFETCH(QString, refusal);
        Bench b;
        b.open = open;
        b.sampling.running = sampling;
        for (const Kind earlier : asked)
            b.ask(earlier, QStringLiteral("earlier"));
        QCOMPARE(b.turn.refusal(kind), refusal);
    }

    // Nothing held or waited for is granted, started or resumed after a
    // close, and nothing is granted while the port stays closed.
    void aCloseDropsEveryTurn()
    {
        Bench b;
        b.sampling.running = true;
        BusTurn::Ticket poll = b.ask(Kind::Poll, QStringLiteral("poll"));
        BusTurn::Ticket write = b.ask(Kind::Command, QStringLiteral("command"));
        b.events.clear();

        // The port is marked closed before dropAll, so nothing dropped can be granted again.
        b.open = false;
        b.turn.dropAll();
        QVERIFY(!b.turn.has(poll));
        QVERIFY(!b.turn.has(write));
        QVERIFY(!b.turn.writeUnderWay());
        // Releasing dropped tickets emits nothing: no resume, no start.
        b.turn.release(poll);
        b.turn.release(write);
        QCOMPARE(b.events, QStringList());

        b.sampling.running = false;
        // With the port closed a read is queued but not started.
        BusTurn::Ticket read = b.ask(Kind::ReadAll, QStringLiteral("read"));
        QVERIFY(b.turn.has(read));
        QCOMPARE(b.events, QStringList());
        b.turn.dropAll();
        b.open = true;
        // After a second drop and the port reopened, only this new read starts; the one queued
        // while closed is gone.
        b.ask(Kind::ReadAll, QStringLiteral("read"));
        QCOMPARE(b.events, QStringList{"start read"});
    }

    // Turns are granted in the order asked for; a waiter withdrawn is skipped.
    void waitersAreGrantedInTheOrderAsked_data()
    {
        QTest::addColumn<QList<Kind>>("waiters");
        QTest::addColumn<int>("withdrawn");
        QTest::addColumn<QStringList>("starts");
        QTest::newRow("a poll, a command")
            << QList<Kind>{Kind::Poll, Kind::Command} << -1 << QStringList{"start 0", "start 1"};
        QTest::newRow("a command, a poll")
            << QList<Kind>{Kind::Command, Kind::Poll} << -1 << QStringList{"start 0", "start 1"};
        QTest::newRow("a probe, a command, a probe") << QList<Kind>{Kind::Probe, Kind::Command, Kind::Probe}
                                                     << -1 << QStringList{"start 0", "start 1", "start 2"};
        QTest::newRow("a probe withdrawn before its turn")
            << QList<Kind>{Kind::Probe, Kind::Command} << 0 << QStringList{"start 1"};
        QTest::newRow("three, the middle one withdrawn")
            << QList<Kind>{Kind::Poll, Kind::ReadAll, Kind::Poll} << 1 << QStringList{"start 0", "start 2"};
    }
    void waitersAreGrantedInTheOrderAsked()
    {
        QFETCH(QList<Kind>, waiters);
        QFETCH(int, withdrawn);
        QFETCH(QStringList, starts);
        Bench b;
        // A read-all holds the bus first, so every waiter queues behind it whatever its kind.
        BusTurn::Ticket holder = b.ask(Kind::ReadAll, QStringLiteral("holder"));
        QList<BusTurn::Ticket> tickets;
        for (int i = 0; i < waiters.size(); ++i)
            tickets << b.ask(waiters.at(i), QString::number(i));
        if (withdrawn >= 0)
            b.turn.release(tickets[withdrawn]);

        b.turn.release(holder);
        // Each started waiter must be released before the next can start; the withdrawn ticket was
        // already zeroed, so releasing it again does nothing.
        for (int i = 0; i < tickets.size(); ++i)
            b.turn.release(tickets[i]);
        // The pattern leaves out "start holder", so only the waiters' starts are compared.
        QCOMPARE(b.events.filter(QRegularExpression(QStringLiteral("^start \\d"))), starts);
        QVERIFY(b.turn.isQuiet());
    }
};

QTEST_GUILESS_MAIN(TestBusTurn)
#include "tst_busturn.moc"
