#pragma once

#include "core/device/connectiontext.h"
#include "core/modbus/busturn.h"

#include <QObject>
#include <QString>
#include <functional>

class EventReport;
class ModbusReply;
class ModbusRtu;
class QTimer;
class SerialPort;

// The connection to the device, one state machine with one owner: which port
// it last opened and at what rate, the user's open and close, the log lines
// that follow them, the watch over an open port (a silence clock that every
// valid frame of our slave restarts, a probe when the bus has been idle for
// 3 s), the reopening of a port that closed without the user asking, and the
// baud switch that moves the port to a rate just written to the device. The
// probe and each ask of the baud switch take their turn on the bus, so
// nothing else goes out between a probe and its answer.
// Other features learn of a close through portClosed and answer the hooks.
//
//   Closed --open--> Open --the user's close--> Closed
//   Open --closed unasked--> Reconnecting --reopened--> Open
//   Open --applyNewBaud--> Reopening --reopened--> Open, proving the new rate
//   Reconnecting, Reopening --the user's open--> Closed (until the port opens)
//   Open, Reopening --closed with reconnection off--> Closed
//
// The baud switch's proof: once the port has opened at the new rate the
// device is asked up to proofAttempts times within the proof window, again
// after each unanswered or garbled answer (a device that took the new rate
// would be left behind by one lost answer). Any valid frame of our slave
// proves the rate, also the answer to a poll that took its turn first; an ask
// granted after that proof passes its turn on unsent. Without one the port
// goes back to the old rate. A drop
// during the proof leaves it waiting for the reconnection's reopen, which
// asks again with the full time; without the reconnection the switch ends at
// the old rate. Without the reconnection the switch reopens the port itself.
class DeviceConnection : public QObject
{
    Q_OBJECT
public:
    static constexpr int reconnectIntervalMs = 2000;
    static constexpr int probeIntervalMs = 3000;
    static constexpr qint64 offlineAfterMs = 8000;
    static constexpr qint64 idleBeforeProbeMs = 3000;
    static constexpr int probeTimeoutMs = 1000;
    static constexpr int verifyTimeoutMs = 2500;
    static constexpr int proofAttempts = 3;

    // What the connection asks of the other features; each hook may stay empty.
    struct Hooks
    {
        // When the last traced request went out; the probe waits for an idle bus.
        std::function<qint64()> lastRequestMs;
        // Sampling runs or waits for a write: asked before a close is handed
        // on, so that the reconnection restarts it after the reopen.
        std::function<bool()> samplingActive;
        std::function<void()> restartSampling;
        // Resumes sampling paused for a batch when no reopen will restart it.
        std::function<void()> resumeSamplingAfterWrite;
    };

    DeviceConnection(SerialPort &port, ModbusRtu &probeRtu, BusTurn &turn, EventReport &report,
                     QObject *parent);

    void setHooks(Hooks hooks);
    // Answers in time to this master's requests count as signs of life too
    // (the probe's own master is heard from the start).
    void hearAnswersOf(const ModbusRtu &master);
    // The slave the open line names, the probe asks and whose frames count as signs of life.
    void setSlaveAddress(int address);

    // The user's open: a name that cannot be opened is refused with a report
    // before it could end a running reconnection. True when the attempt has
    // started; success and failure follow through the port's signals.
    bool open(const QString &name, int baud);
    // The user's close: no reconnection follows.
    void close();
    // Off: a close nobody asked for is not followed by a reopen either, and
    // the baud switch reopens the port itself.
    void setReconnectEnabled(bool enabled);
    // How long a probe, and each ask of the baud switch, waits for its answer.
    void setProbeTimeoutMs(int ms);
    void setOnlineProbeEnabled(bool enabled);

    QString portName() const { return lastPortName; }
    // The rate the open port uses, or the one the next open uses while it is
    // closed (also the next reopen of a running reconnection). A rate asked
    // for while the port is open is ignored: the port keeps its own.
    int baudRate() const { return currentBaud; }
    void setBaudRate(int baud);
    // Reopening the port after a drop, or at another rate for the baud switch.
    bool isReconnecting() const;

    LinkState linkState() const;
    QString connectionText() const;
    // Tells the current state and text again, e.g. after the port or the language changed.
    void announceConnection();
    // The sampling the reconnection would restart was ended on purpose (another product).
    void forgetSamplingResume() { restartSamplingOnReopen = false; }

    // Moves the port to the rate a batch has just written to the device.
    void applyNewBaud(int baud);
    // The switch waits for the port to open at the new rate, or for its proof.
    bool isBaudSwitchPending() const { return proof != BaudProof::None; }

signals:
    // The port closed: the other features stop using it. Sent after the
    // close is logged and before the reconnection starts.
    void portClosed();
    // The connection has done what an open or a close asks of it.
    void openStateChanged(bool open);
    void connectionChanged(LinkState state, const QString &text);
    void baudRateChanged(int baud);
    // The device answered at the new rate: it holds that rate.
    void newBaudProven(int baud);
    // The switch has ended: proven at the new rate, or gone back to the old
    // one (or left at a rate for the next open) with error saying so.
    void baudSwitchFinished(bool proven, const QString &error);

private:
    enum class State {
        Closed,
        Open,
        // Closed without the user asking: reopened on every tick.
        Reconnecting,
        // Closed by the baud switch to reopen at another rate.
        Reopening
    };
    // Whether the device answers: unknown from an open until the first
    // answer or the first unanswered probe.
    enum class Presence { Waiting, Online, Offline };
    // The baud switch: waiting for the port to open at the new rate, or
    // asking the device there within the proof window.
    enum class BaudProof { None, AwaitingOpen, Asking };

    void onPortError(const QString &message);
    void onPortOpenStateChanged(bool open);
    void onPortOpened();
    void onPortClosed();
    void setRate(int baud);
    QString shownPortName() const;

    void startReconnecting(bool resumeSampling, State reopening);
    void stopReconnecting();
    void completeReconnection(State reopened);
    void onReconnectTick();

    void watchOpenedPort();
    void stopWatching();
    void onProbeTick();
    bool busIdle(qint64 now) const;
    void sendProbe();
    void onProbeEnded(const ModbusReply &reply);
    void onProbeUnanswered();
    void onDeviceAnswered();
    void goOfflineAfterSilence(qint64 now);
    void setPresence(Presence now, const QString &logLine);

    void reopenForBaud();
    void resumeSamplingAfterWrite();
    void startProof();
    void askForProof();
    void sendProofAsk();
    void onProofAskUnanswered();
    void onLinkDroppedDuringSwitch();
    void baudProven();
    void baudFallback(bool reopen);

    SerialPort &port;
    ModbusRtu &probeRtu;
    BusTurn &turn;
    EventReport &report;
    Hooks hooks;

    State state = State::Closed;
    QString lastPortName;
    int currentBaud = 115200;
    quint8 slaveAddress = 1;
    bool reconnectEnabled = true;
    bool restartSamplingOnReopen = false;

    QTimer *reconnectTimer;
    QTimer *probeTimer;
    // The probe's turn, from the ask until its answer or timeout.
    BusTurn::Ticket probeTurn = 0;
    Presence presence = Presence::Waiting;
    bool onlineProbeEnabled = true;
    int probeTimeout = probeTimeoutMs;
    qint64 lastResponseMs = 0;

    QTimer *proofTimer;
    BaudProof proof = BaudProof::None;
    int proofAsks = 0;
    int fallbackBaud = 0;
};
