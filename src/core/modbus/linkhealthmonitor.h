#pragma once

#include "core/modbus/linkhealth.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QVector>

class ModbusRtu;
class SerialPort;

// Keeps a LinkHealth up to date from the masters that share one port: each request a
// master starts, its answer or exception (timed from the start), and each request it
// gives up unanswered while the port is open, each counted only for a request counted
// since the last reset, so answers never outnumber requests. Bytes that form no answer (discarded, or
// dropped unparsed when the next request starts) are counted from the first master only,
// since every master is fed the same bytes. Starts afresh
// whenever the port opens.
class LinkHealthMonitor : public QObject
{
    Q_OBJECT
public:
    LinkHealthMonitor(SerialPort &port, const QList<ModbusRtu *> &masters, QObject *parent = nullptr);

    const LinkHealth &health() const { return counters; }
    void reset();

signals:
    void changed();

private:
    void watch(ModbusRtu *master, int index, bool countsDiscards);
    void onFrame(int index, const QByteArray &frame);
    void onDiscarded(const QByteArray &shown, const QString &reason, int length);

    SerialPort &port;
    LinkHealth counters;
    QVector<QElapsedTimer> requestClocks; // one per master, started with its request
    QVector<bool> awaiting;               // one per master: its counted request has not ended
};
