#pragma once

#include <QObject>
#include <QString>
#include <functional>

class EventReport;
class ModbusReply;
class QTimer;
class SerialPort;

// Moves the program's own port to the baud rate a batch has just written to
// the device, for the window and the command line alike. The port is closed
// and reopened at the new rate: by the automatic reconnection when the link
// has one, otherwise at once by the switch itself. Then the device is asked
// up to proofAttempts times within the proof window, again after each
// unanswered or garbled answer: a device that took the new rate would be left
// behind by one lost answer. Any valid frame of our slave proves the rate;
// without one the port goes back to the old rate.
//
//   No switch --applyNewBaud, port open--> Reopening --port opens--> Verifying
//   Verifying --a frame from the device--> No switch (success)
//   Verifying --proof window ends--> Falling back --port opens--> No switch
//   Verifying --the port drops--> Reopening
//   No switch --applyNewBaud, port closed--> No switch (rate noted for the next open)
//   No switch --applyNewBaud, network link--> No switch (the server's side is the user's to set)
class BaudSwitch : public QObject
{
    Q_OBJECT
public:
    static constexpr int verifyTimeoutMs = 2500;
    static constexpr int proofAttempts = 3;

    // currentBaud and userClosing are the connection's own: the switch sets
    // the rate the port reopens with, and makes its close look unasked for.
    // portName is the port the connection last opened.
    BaudSwitch(SerialPort &port, const QString &portName, int &currentBaud, bool &userClosing,
               EventReport &report, QObject *parent);

    // Sends one request to our slave; its answer or its silence is the proof.
    void setAsk(std::function<ModbusReply *()> ask) { askDevice = std::move(ask); }
    // A feature holds the bus: its own answers prove the rate, so the switch
    // does not ask again meanwhile.
    void setBusHeld(std::function<bool()> held) { busHeld = std::move(held); }
    // Without the reconnection the switch reopens the port itself, once.
    void setReopenedByReconnection(bool byReconnection) { reopenedByReconnection = byReconnection; }
    // The proof window is never shorter than one ask.
    void setAskTimeoutMs(int ms);
    // Resumes sampling paused for the batch when no reopen will restart it.
    void setResumeSamplingAfterWrite(std::function<void()> resume);

    void applyNewBaud(int baud);

    // The port is closing because the switch (or its fallback) reopens it at another rate.
    bool isClosingToReopen() const { return closingToReopen; }
    // Reopening or verifying: the next open starts the proof.
    bool isVerifyPending() const { return baudVerifyPending; }
    // The port has opened while a switch waits: the first ask goes out.
    void startProof();
    // The first ask has gone out and the proof window has not ended. Only
    // frames that arrive from then on count: the read-back that ended the
    // batch may still be on its way to the other masters when the port closes.
    bool isVerifying() const;
    // Any valid frame from the device while verifying proves the new rate.
    void onDeviceAnswered();
    // The port closed without the user asking while the new rate waited for its answer.
    void onLinkDropped();

    // The text of a fallback, the same wherever it is shown.
    static QString fallbackText(int newBaud, int oldBaud);

signals:
    // The rate the port is to use from now on, for the rate the user sees.
    void baudChosen(int baud);
    // The device answered at the new rate: it holds that rate.
    void newBaudProven(int baud);
    // The switch has ended: proven at the new rate, or gone back to the old
    // one with error saying so.
    void finished(bool proven, const QString &error);

private:
    void ask();
    void onAskEnded(const ModbusReply &reply);
    void verificationSucceeded();
    void baudFallback(bool reopen);
    void reopenPort();
    void resumeSampling();

    SerialPort &port;
    const QString &portName;
    int &currentBaud;
    bool &userClosing;
    EventReport &report;
    std::function<ModbusReply *()> askDevice;
    std::function<bool()> busHeld;
    std::function<void()> resumeSamplingAfterWrite;
    bool reopenedByReconnection = true;

    QTimer *baudVerifyTimer;
    int asks = 0;
    bool baudVerifyPending = false;
    bool closingToReopen = false;
    int fallbackBaud = 0;
};
