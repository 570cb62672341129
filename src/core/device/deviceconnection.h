#pragma once

#include <QObject>
#include <QString>
#include <functional>

class BaudSwitch;
class EventReport;
class LinkSupervisor;
class ModbusRtu;
class SerialPort;

// The window's connection to the device: which port it last opened and at
// what rate, whether the user closed it, and what follows when the port
// opens or closes — the log lines, the link supervision, the reconnection
// after a close nobody asked for, the baud switch's proof of a new rate.
// Other features learn of a close through portClosed and answer the hooks.
class DeviceConnection : public QObject
{
    Q_OBJECT
public:
    // What the link asks of the other features; each hook may stay empty.
    struct Hooks
    {
        // A feature holds the bus: no online probe goes out meanwhile.
        std::function<bool()> busHeldByFeature;
        // When the last traced request went out; the probe waits for an idle bus.
        std::function<qint64()> lastRequestMs;
        // Sampling runs or waits for a write: asked before a close is handed
        // on, so that the reconnection restarts it after the reopen.
        std::function<bool()> samplingActive;
        std::function<void()> restartSampling;
    };

    DeviceConnection(SerialPort &port, ModbusRtu &probeRtu, EventReport &report, QObject *parent);

    void setHooks(Hooks hooks);

    // The slave the open line names, the probe asks and whose frames count as signs of life.
    void setSlaveAddress(int address);
    // The rate the user's rate box shows. Every open takes it as the rate in
    // use, also a reopen made at another rate: the box is what the user goes
    // by. Without a box (0) an open keeps the rate it was made with.
    void setShownBaud(int baud) { shownBaud = baud; }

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

    QString portName() const { return lastPortName; }
    int baudRate() const { return currentBaud; }
    bool isReconnecting() const;

    LinkSupervisor *supervisor() const { return linkSupervisor; }
    BaudSwitch *baudSwitch() const { return switcher; }

signals:
    // The port closed: the other features stop using it. Sent after the
    // close is logged and before the reconnection starts.
    void portClosed();
    // The link has done what an open or a close asks of it.
    void openStateChanged(bool open);

private:
    void onPortError(const QString &message);
    void onPortOpenStateChanged(bool open);
    void onPortOpened();
    void onPortClosed();
    void logOpened();

    SerialPort &port;
    EventReport &report;
    Hooks hooks;

    // The connection's own state, read by the supervisor and the baud switch.
    QString lastPortName;
    int currentBaud = 115200;
    bool userClosing = false;
    bool reconnectEnabled = true;
    int shownBaud = 0;
    int slaveAddress = 1;

    LinkSupervisor *linkSupervisor;
    BaudSwitch *switcher;
};
