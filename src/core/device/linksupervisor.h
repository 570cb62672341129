#pragma once

#include <QObject>
#include <QString>
#include <functional>

class EventReport;
class ModbusReply;
class ModbusRtu;
class QTimer;
class SerialPort;

// Watches the open port: a silence clock that every valid frame from the
// device restarts, a probe request when the bus has been idle for 3 s, and
// the reopening of a port that closed without the user asking (adapter
// pulled, or the baud switch handing its reopen to this path). Tells the
// link state and its text to whoever shows it.
class LinkSupervisor : public QObject
{
    Q_OBJECT
public:
    static constexpr int reconnectIntervalMs = 2000;
    static constexpr int probeIntervalMs = 3000;
    static constexpr qint64 offlineAfterMs = 8000;
    static constexpr qint64 idleBeforeProbeMs = 3000;
    static constexpr int probeTimeoutMs = 1000;

    // What the connection label shows, first match in this order.
    enum class LinkState {
        Reconnecting,
        // The program closed the port to reopen it at another rate.
        Reopening,
        Connected,
        ConnectedWaiting,
        ConnectedOnline,
        ConnectedOffline,
        Disconnected
    };

    // What the supervisor asks of the other features; each hook may stay empty.
    struct Hooks
    {
        // A feature holds the bus: sampling, a batch write, a read-all waiting for its answer.
        std::function<bool()> busHeldByFeature;
        // When the last traced request went out; the probe waits for an idle bus.
        std::function<qint64()> lastRequestMs;
        // Sampling ran when the port dropped; start it afresh after the reopen.
        std::function<void()> restartSampling;
        // A valid frame from our slave has arrived.
        std::function<void()> deviceAnswered;
    };

    // lastPortName and currentBaud are the connection's own, read on every use.
    LinkSupervisor(SerialPort &port, ModbusRtu &probeRtu, const QString &lastPortName, const int &currentBaud,
                   EventReport &report, QObject *parent);

    void setHooks(Hooks hooks);
    // Answers in time to this master's requests count as signs of life too
    // (the probe's own master is heard from the start).
    void hearAnswersOf(const ModbusRtu &master);
    // The slave the probe asks and whose frames count as signs of life.
    void setSlaveAddress(int address);

    LinkState linkState() const;
    QString connectionText() const;
    // Tells the current state and text again, e.g. after the port or the language changed.
    void announceConnection();

    // Reconnection: started on a close the user did not ask for, ended by a
    // successful reopen or by the user's open button.
    bool isReconnecting() const { return reconnecting; }
    // Why the port closed: the adapter dropped out, or the baud switch closed
    // it to reopen at another rate, which is no fault to report.
    enum class CloseCause { Dropped, BaudSwitch };
    void startAutoReconnect(bool resumeSampling, CloseCause cause = CloseCause::Dropped);
    // The sampling the reconnection would restart was ended on purpose (another product).
    void forgetSamplingResume() { resumeSamplingAfterReconnect = false; }
    void stopReconnecting();
    void completeReconnection();

    // Online check, from each open to the next close.
    void watchOpenedPort();
    void stopWatching();

    // Reads one register at address 0 of our slave, also for the baud switch's proof.
    ModbusReply *sendProbe();
    void setOnlineProbeEnabled(bool enabled);
    void setProbeTimeoutMs(int ms) { probeTimeout = ms; }

signals:
    void connectionChanged(LinkSupervisor::LinkState state, const QString &text);

private slots:
    void onReconnectTick();
    void onProbeTick();
    void onProbeFrame();

private:
    // Whether the device answers: unknown from an open until the first
    // answer or the first unanswered probe.
    enum class Presence { Waiting, Online, Offline };

    QString shownPortName() const;
    QString shownLink(bool withFraming) const;
    QString reconnectingText() const;
    QString reopeningText() const;
    void reportDrop();
    bool busIdle(qint64 now) const;
    void onProbeUnanswered();
    void endProbe();
    void goOfflineAfterSilence(qint64 now);
    void setPresence(Presence now, const QString &logLine);

    SerialPort &port;
    ModbusRtu &probeRtu;
    const QString &lastPortName;
    const int &currentBaud;
    EventReport &report;
    Hooks hooks;
    quint8 slaveAddress = 1;

    QTimer *reconnectTimer;
    QTimer *probeTimer;
    bool reconnecting = false;
    bool reopeningForBaud = false;
    bool resumeSamplingAfterReconnect = false;
    Presence presence = Presence::Waiting;
    bool onlineProbeEnabled = true;
    int probeTimeout = probeTimeoutMs;
    qint64 lastResponseMs = 0;
};
