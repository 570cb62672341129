#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class PollLoop;

// Who may send next on the one bus. Every feature that awaits an answer asks
// for a turn before it sends and gives it back when the answer is in or given
// up: a poll (one per turn), a read of all parameters (its chunks), a batch
// write (its steps), a command or a typed request, a presence probe or an ask
// of the baud switch. Turns are granted one at a time, in the order they were
// asked for.
//
// A write (batch or command) pauses the poll loop first and waits for the
// poll in flight; when the write's turn ends, sampling resumes. The presence
// probe asks for its turn only on a quiet bus (no turn held or waited for, no
// sampling), so it never waits; whatever is asked while a probe awaits its
// answer waits for that answer, at most the probe's timeout. A close drops
// every turn, held or waited for, without starting or resuming anything.
class BusTurn : public QObject
{
    Q_OBJECT
public:
    enum class Kind { Poll, ReadAll, BatchWrite, Command, Probe };
    // Names one turn asked for; 0 names none.
    using Ticket = quint64;

    // busOpen tells whether the port is open: nothing is granted while it is closed.
    explicit BusTurn(std::function<bool()> busOpen, QObject *parent = nullptr);

    // The loop that a write pauses and resumes.
    void setPollLoop(PollLoop *loop) { pollLoop = loop; }

    // Why a turn of this kind may not be asked for now, as the user is told;
    // empty when it may. For a poll, why sampling may not start. A probe is
    // never refused: it asks only on a quiet bus.
    QString refusal(Kind kind) const;

    // ticket names the turn before start runs: when the turn is granted, at
    // once when the bus is free.
    void request(Kind kind, Ticket &ticket, std::function<void()> start);
    // The turn has ended, or is no longer wanted; ticket becomes 0 and the next
    // turn is granted. The end of a write resumes sampling. An unknown ticket
    // is ignored.
    void release(Ticket &ticket);
    // The port closed: every turn ends at once, none is granted.
    void dropAll();

    // The ticket is held or waited for.
    bool has(Ticket ticket) const;
    bool isHeldBy(Kind kind) const { return holder.ticket != 0 && holder.kind == kind; }
    // A batch write or a command holds the bus or waits for it.
    bool writeUnderWay() const;
    // A write waits for the poll in flight.
    bool writeWaitsForPoll() const;
    // No turn held or waited for, and no sampling: the probe may go out.
    bool isQuiet() const;

signals:
    // A write waits for the answer to the poll in flight.
    void writeWaiting();
    // A write's turn begins: the poll loop is out of the way.
    void writeGranted();

private:
    struct Turn
    {
        Ticket ticket = 0;
        Kind kind = Kind::Poll;
        std::function<void()> start;
    };
    static bool isWrite(Kind kind) { return kind == Kind::BatchWrite || kind == Kind::Command; }
    bool holdsOrAwaits(Kind kind) const;
    bool hasWaiting(Kind kind) const;
    void grantNext();
    void resumeSampling();

    std::function<bool()> busOpen;
    PollLoop *pollLoop = nullptr;
    Turn holder;
    QList<Turn> waiting;
    Ticket lastTicket = 0;
};

// What the bus turn asks of the sampling loop.
class PollLoop
{
public:
    virtual bool isRunning() const = 0;
    // Stops asking for turns; a poll already sent keeps its turn until its answer.
    virtual void pauseForWrite(BusTurn::Kind kind) = 0;
    virtual void resumeAfterWrite() = 0;

protected:
    ~PollLoop() = default;
};
