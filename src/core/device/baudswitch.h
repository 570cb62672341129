#pragma once

#include <QObject>
#include <functional>

class EventReport;
class QTimer;
class SerialPort;

// Moves the program's own port to the baud rate a batch has just written to
// the device. The port is closed and the automatic reconnection reopens it at
// the new rate; one answer within 2.5 s of the reopen proves the link, and
// without it the port goes back to the old rate.
//
//   No switch --applyNewBaud, port open--> Reopening --port opens--> Verifying
//   Verifying --a frame from the device--> No switch (success)
//   Verifying --baudVerifyTimer expires--> Falling back --port opens--> No switch
//   Verifying --the port drops--> Reopening
//   No switch --applyNewBaud, port closed--> No switch (rate noted for the next open)
//   No switch --applyNewBaud, network link--> No switch (the server's side is the user's to set)
class BaudSwitch : public QObject
{
    Q_OBJECT
public:
    static constexpr int verifyTimeoutMs = 2500;

    // currentBaud and userClosing are the connection's own: the switch sets
    // the rate the reconnection opens with, and makes its close look unasked for.
    BaudSwitch(SerialPort &port, int &currentBaud, bool &userClosing, EventReport &report, QObject *parent);

    // Resumes sampling paused for the batch when no reopen will restart it.
    void setResumeSamplingAfterWrite(std::function<void()> resume);

    void applyNewBaud(int baud);

    // The port is closing because the switch (or its fallback) reopens it at another rate.
    bool isClosingToReopen() const { return closingToReopen; }
    // Reopening or verifying: the next open is to send a verification probe.
    bool isVerifyPending() const { return baudVerifyPending; }
    void startVerifyTimer();
    // The verification probe has gone out and its time has not run out.
    // Only frames that arrive from then on count:
    // the read-back that ended the batch may still be on its way to the
    // other masters when the port closes for the switch.
    bool isVerifying() const;
    // Any valid frame from the device while verifying proves the new rate.
    void onDeviceAnswered();
    // The port closed without the user asking while the new rate waited for its answer.
    void onLinkDropped();

signals:
    // The rate the port is to use from now on, for the rate the user sees.
    void baudChosen(int baud);
    // The device answered at the new rate: it holds that rate.
    void newBaudProven(int baud);

private:
    void verificationSucceeded();
    void baudFallback();
    void reopenPort();
    void resumeSampling();

    SerialPort &port;
    int &currentBaud;
    bool &userClosing;
    EventReport &report;
    std::function<void()> resumeSamplingAfterWrite;

    QTimer *baudVerifyTimer;
    bool baudVerifyPending = false;
    bool closingToReopen = false;
    int fallbackBaud = 0;
};
