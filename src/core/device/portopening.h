#pragma once

#include <QObject>
#include <QString>

class QTimer;
class SerialPort;

// Opens a port and waits until it is open or has failed: a network link
// connects only after the open call has returned. finished comes from the
// event loop, never from inside start.
class PortOpening : public QObject
{
    Q_OBJECT
public:
    explicit PortOpening(SerialPort &port, QObject *parent = nullptr);

    // Opens name at baud; a link not open within waitMs is closed again.
    void start(const QString &name, int baud, int waitMs);

signals:
    // Empty error: the port is open.
    void finished(const QString &error);

private:
    void end(const QString &error);

    SerialPort &port;
    QTimer *deadline;
    QString portName;
    QString portError;
    bool waiting = false;
};
