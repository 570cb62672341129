#pragma once

#include "cli/clicommon.h"
#include "core/product/productconfig.h"

#include <QObject>
#include <QStringList>

#include <memory>

class DeviceCore;
class PortOpening;
class ReplyWaiter;

namespace cli {

// One command's run: started from the event loop, it reads its arguments,
// does its work through signals and replies, and ends once with its outcome.
class Job : public QObject
{
    Q_OBJECT
public:
    // Reads the arguments, then runs the command.
    void start(const QStringList &arguments);

signals:
    // The outcome's texts are written; the exit status to end with.
    void finished(int exitCode);

protected:
    Job(const QString &command, const QString &description, const QString &positional = {});

    // The command's work once the arguments are read; it ends with finish().
    virtual void run() = 0;
    // Writes the outcome's lines and message to standard error. With --json, a
    // failure whose command printed no JSON of its own prints {"error": …} on
    // standard output, so that a script can parse every outcome.
    void finish(const Outcome &outcome);

    CommandLine line;

private:
    bool ended = false;
};

// A command that asks the device: the product and the link that --port,
// --baud, --slave, --product and --timeout describe, on a device core of its
// own that neither reconnects nor probes.
class DeviceJob : public Job
{
    Q_OBJECT
public:
    static constexpr int defaultTimeoutMs = 1000;
    // Whether --slave takes a list of sensors on the bus besides one address.
    enum class Slaves { One, Several };
    ~DeviceJob() override;

protected:
    DeviceJob(const QString &command, const QString &description, const QString &positional = {},
              Slaves slaves = Slaves::One);

    // Takes the link's options and the product without touching the port.
    bool prepareLink(Outcome *outcome);
    // Opens the port prepareLink described: opened() follows, or the job ends
    // with the failure. A network link gets its time to connect.
    void connectLink();
    virtual void opened() = 0;

    DeviceCore &core() const { return *device; }
    // connectLink() has made the core.
    bool hasCore() const { return bool(device); }
    // Asks the parameter master and words a failure.
    ReplyWaiter &waiter() const { return *replies; }

    ProductConfig product;
    QString portName;
    int baud = 0;
    int timeoutMs = defaultTimeoutMs;
    // The sensors --slave lists, in polling order; empty for one address.
    QList<int> sensors;
    StderrReport report;

private:
    bool takeSlaveOption(Outcome *outcome);
    bool takeSlaveList(const QString &list, Outcome *outcome);

    Slaves slavesTaken;
    quint8 firstSlave = 1; // the one address, or the first of the list
    std::unique_ptr<DeviceCore> device;
    PortOpening *opening = nullptr;
    ReplyWaiter *replies = nullptr;
};

} // namespace cli
