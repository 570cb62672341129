#pragma once

#include <QList>
#include <QtGlobal>

// The sensors one sampling run polls, and which of them each round asks:
// every sensor every round, except one that has stopped answering. With
// back-off on, a sensor whose polls timed out lostAfterTimeouts times in a
// row is lost: it is asked once every lostAskEveryMs, last in its round, so
// it does not hold up the others, until any answer brings it back.
class SensorRoster
{
public:
    // The most sensors the window's list and lmv-cli poll on one line.
    static constexpr int maxSensors = 16;
    static constexpr int lostAfterTimeouts = 2;
    static constexpr qint64 lostAskEveryMs = 1000;

    enum class Change { None, Lost, Back };

    // The sensors from now on, in polling order; one that stays keeps its
    // count and its state.
    void setSlaves(const QList<quint8> &slaves);
    // A write moved the sensor to a new address: the same sensor, polled there.
    void moveSlave(quint8 from, quint8 to);
    // Every sensor starts over: a fresh run.
    void restart() { sensors.clear(); }
    void setBackOff(bool on) { backOff = on; }

    QList<quint8> slaves() const;
    bool isLost(quint8 slave) const;

    // The sensors a round that starts at nowMs asks, in order; each counts as
    // asked then.
    QList<quint8> startRound(qint64 nowMs);
    // The number of this sample of the sensor in the run, from 1.
    qint64 countSample(quint8 slave);
    // The sensor answered, with values or an exception.
    Change answered(quint8 slave);
    // The sensor's poll timed out.
    Change timedOut(quint8 slave);

private:
    struct Sensor
    {
        quint8 slave = 0;
        qint64 samples = 0;
        int timeoutsInARow = 0;
        qint64 lastAskMs = 0;
        bool lost = false;
    };
    Sensor *find(quint8 slave);
    const Sensor *find(quint8 slave) const;

    QList<Sensor> sensors;
    bool backOff = false;
};
