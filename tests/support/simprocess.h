#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Runs lmv-sim (the path from LMV_SIM) on a link of its own for one test,
// drives it through its control lines and reads what it prints. The process
// always ends with the object.
class SimProcess
{
public:
    SimProcess();
    ~SimProcess();
    SimProcess(const SimProcess &) = delete;
    SimProcess &operator=(const SimProcess &) = delete;

    // Starts the simulator with --link linkPath() and the extra arguments and
    // waits for its "ready" line. With "--tcp", "0" among the arguments it
    // serves TCP on a free port instead, and linkPath() becomes the
    // tcp://127.0.0.1:PORT it announced. On false errorString() says why.
    bool start(const QStringList &extraArgs = {}, int timeoutMs = 5000);
    QString errorString() const { return error; }

    // The port name the program opens.
    QString linkPath() const { return link; }

    // Sends one control line and waits until the simulator has acknowledged
    // it, so that whatever the test does next happens after it.
    bool send(const QString &line, int timeoutMs = 3000);

    // Waits for a line after the last one matched by an earlier wait; the
    // event loop keeps running meanwhile. Returns the line, or a null string
    // on timeout.
    QString waitForLine(const QRegularExpression &pattern, int timeoutMs = 3000);
    QString waitForLine(const QString &prefix, int timeoutMs = 3000);

    // Everything printed so far, one entry per line.
    QStringList lines() const { return output; }
    // The requests received so far, as printed: hex bytes, upper case. After
    // an acknowledged control line every earlier request is among them.
    QStringList requests() const;
    // The line's traffic so far, in order: "rx" for each request received,
    // "tx" for each answer sent.
    QStringList exchange() const;

private:
    void readOutput();
    int findLine(const QRegularExpression &pattern, int from) const;
    int waitForIndex(const QRegularExpression &pattern, int from, int timeoutMs);

    QTemporaryDir directory;
    QString link;
    QProcess process;
    QByteArray partialLine;
    QStringList output;
    int nextUnmatched = 0;
    QString error;
};
