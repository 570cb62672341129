#pragma once

#include "core/modbus/busturn.h"
#include "core/modbus/modbusreply.h"
#include "core/sampling/samplebuffer.h"
#include "core/sampling/sensorroster.h"

#include <QElapsedTimer>

#include <QList>
#include <QObject>
#include <QPointer>

class EventReport;
class ModbusRtu;
class ProductConfig;
class QTimer;
class ReplyWaiter;
class SerialPort;
struct FieldSpec;

// The live curve's sampling loop: one round of reads of the plot field per
// interval, or back to back, through its own Modbus master, one read per
// sensor on the bus in turn, each poll in a turn of its own on the bus, at
// most one poll outstanding, each accepted answer put into the sample buffer
// for its readers with the sensor's address. A write pauses it through the
// bus turn, which resumes it after the write. With several sensors one that
// stops answering does not hold up the others: it is lost after two timeouts
// in a row and asked once a second until it answers again (SensorRoster).
//
//   Idle --startSampling--> Running --pauseForWrite--> PausedForWrite
//   PausedForWrite --resumeAfterWrite, port open--> Running (same run, same file)
//   any --stopSampling--> Idle
//
// Widgets stay outside: the values come in through setters, the outcomes go
// out as signals and through the event report.
class Sampler : public QObject, public PollLoop
{
    Q_OBJECT
public:
    static constexpr int pollTimeoutMs = 500;
    static constexpr int defaultIntervalMs = 200;
    // Back to back, a round whose poll could not be written waits this long
    // (the window's shortest interval) before the next: a port that stays
    // open but takes no bytes must not keep the loop spinning.
    static constexpr int failedWriteRetryMs = 10;

    // Each poll takes its turn on busTurn, which pauses the loop for a write.
    Sampler(SerialPort &serialPort, ModbusRtu &rtu, const ProductConfig &config, EventReport &report,
            BusTurn &busTurn, QObject *parent = nullptr);

    // Where the accepted answers go, for every reader.
    SampleBuffer &buffer() { return samples; }
    // The bus turn the polls take turns on.
    BusTurn &busTurn() const { return turn; }

    // Taken at once while running, else at the next start or resume. An
    // interval of 0 polls back to back: each round goes out as soon as the
    // one before has ended and the line has been silent for a frame's gap.
    void setInterval(int intervalMs);
    int interval() const { return intervalMs; }
    // Polled from the next start by the button or the next resume on.
    void setSlaveAddress(int address) { slaveAddress = quint8(address); }
    // Several sensors on the bus, polled in this order each interval, from the
    // next start or resume on. Addresses outside 1 to 247 and repeats are left
    // out; none polls the slave address alone, as does a list of one address.
    void setSensors(const QList<int> &slaves);
    // A write moved the sensor at from to the address to: it is the same
    // sensor, polled there from the next resume on.
    void followSensor(int from, int to);
    // The addresses the next start or resume polls.
    QList<int> sensors() const;
    // The sensor has stopped answering and is asked once a second.
    bool isSensorLost(int slave) const { return roster.isLost(quint8(slave)); }
    // While sampling runs, frames are traced only when this is set.
    void setPollFramesTraced(bool traced) { pollFramesTraced = traced; }
    // How long each poll waits for its answer (pollTimeoutMs unless set).
    void setPollTimeoutMs(int timeoutMs);
    // A run's first poll goes out as it starts instead of one interval later.
    void setFirstPollAtStart(bool atStart) { firstPollAtStart = atStart; }
    // A tick that falls inside an outstanding poll is kept instead of dropped:
    // the next poll goes out as that one ends, and the ticks start over from it.
    void setLateTicksKept(bool kept) { lateTicksKept = kept; }

    bool isRunning() const override;
    // Stopped for a batch write or a command and to go on after it.
    bool isPausedForWrite() const { return samplingPausedForWrite; }
    BusTurn::Kind pausedWriteKind() const { return pausedFor; }
    bool frameTraceMuted() const;

    // The start button: stops a run, or starts one when the link and the
    // parameter writes allow it.
    void toggleSampling();
    // A fresh run, without the button's checks.
    void startSampling();
    void stopSampling();

    // Called by the bus turn around a write.
    void pauseForWrite(BusTurn::Kind kind) override;
    // Continues the same run: the chart keeps its points, the CSV file goes on.
    void resumeAfterWrite() override;

    // The link is lost: the last reading no longer holds.
    void markLiveValueStale();

signals:
    // A fresh run has begun (not a resume).
    void started();
    // The run has ended, or nothing ran: every stopSampling, and a resume
    // that finds the port closed.
    void stopped();
    void pausedForWrite();
    void resumed();
    // The poll ticks start over at this interval from now.
    void pollTimerRestarted(int intervalMs);
    void liveValueStale();
    // A poll of slave ended without a value: no answer in time (naming what
    // was discarded meanwhile), the device's exception, or the link's error.
    // The asks of a lost sensor are not told one by one: its loss was.
    void pollMissed(const QString &reason, int slave);
    // With several sensors: slave timed out twice in a row and is now asked
    // once a second; it answers again.
    void sensorLost(int slave);
    void sensorBack(int slave);

private:
    void onPollTick();
    void pollNextSensor();
    void sendPoll(quint8 slave);
    void onPollFinished(const ModbusReply &reply, const QString &failure);
    void takePollOutcome(const ModbusReply &reply, const QString &failure);
    void missPoll(quint8 slave, bool wasLost, const QString &reason);
    void onPollUnanswered();
    void sensorAnswered(quint8 slave);
    void sensorTimedOut(quint8 slave);
    bool severalSensors() const { return roster.slaves().size() > 1; }
    QList<quint8> polledSlaves() const;
    int lostSensorWaitMs() const;
    void onDistanceRead(const FieldSpec &field, const QList<quint16> &values, quint8 slave);
    void onFrameReceived(const QByteArray &frame);
    void takeSample(const FieldSpec &field, quint32 raw, quint8 slave);
    void logValueOncePerSecond(const FieldSpec &field, const QString &text, quint8 slave);
    void startTimers();
    void startPollTimer();
    bool backToBack() const { return intervalMs == 0; }
    void endPollTurn();
    void clearCurveMaster();

    SerialPort &port;
    ModbusRtu &curveRtu;
    const ProductConfig &product;
    EventReport &log;
    BusTurn &turn;

    int intervalMs = defaultIntervalMs;
    quint8 slaveAddress = 1;
    // Empty: slaveAddress alone.
    QList<quint8> sensorList;
    // The sensors of the run, their sample counts and which are lost.
    SensorRoster roster;
    // The sensors the round under way has still to poll.
    QList<quint8> roundLeft;
    // The rounds of the run begun so far.
    qint64 rounds = 0;
    QElapsedTimer roundClock;
    bool pollFramesTraced = false;

    // Ticks every interval; polling back to back, it fires once for each round.
    QTimer *pollTimer;
    // A run is under way and not paused for a write.
    bool sampling = false;
    // Sends the polls and words why one got no value.
    ReplyWaiter *replies;
    // The poll's turn, asked for or held; 0 when no poll is outstanding.
    BusTurn::Ticket pollTurn = 0;
    // The reply the last poll waits for; null when no poll is outstanding.
    QPointer<ModbusReply> poll;
    bool pollTimeoutReported = false;
    bool firstPollAtStart = false;
    bool lateTicksKept = false;
    // A tick fell inside the outstanding poll and is kept for its end.
    bool tickOwed = false;
    bool samplingPausedForWrite = false;
    BusTurn::Kind pausedFor = BusTurn::Kind::BatchWrite;
    qint64 lastValueLogMs = 0;
    SampleBuffer samples;
};
