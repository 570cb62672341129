/*
 * Keeps per-sensor polling state in polling order: sample count, timeouts in a row, last ask time
 * and the lost flag. setSlaves rebuilds the list and carries over the state of addresses that
 * remain. startRound chooses whom a round asks. answered and timedOut update the state after each
 * poll and report a transition as a Change. Every lookup is a linear search by address through
 * find.
 */
#include "core/sampling/sensorroster.h"

#include <algorithm>
#include <utility>

void SensorRoster::setSlaves(const QList<quint8> &slaves)
{
    QList<Sensor> next;
    for (const quint8 slave : slaves) {
        const Sensor *kept = find(slave);
        // A new address starts from Sensor's defaults; a duplicate address in slaves is appended
        // twice, and find only ever reaches the first.
        next.append(kept ? *kept : Sensor{slave});
    }
    // Built into a separate list so that find still searches the old sensors throughout the loop.
    sensors = next;
}

void SensorRoster::moveSlave(quint8 from, quint8 to)
{
    Sensor *moved = find(from);
    // Refused when the target address is already taken, so addresses stay unique; an unknown from
    // changes nothing.
    if (moved && !find(to))
        moved->slave = to;
}

QList<quint8> SensorRoster::slaves() const
{
    QList<quint8> list;
    for (const Sensor &sensor : sensors)
        list.append(sensor.slave);
    return list;
}

bool SensorRoster::isLost(quint8 slave) const
{
    const Sensor *sensor = find(slave);
    return sensor && sensor->lost;
}

QList<quint8> SensorRoster::startRound(qint64 nowMs)
{
    QList<quint8> answering, lostAndDue;
    for (Sensor &sensor : sensors) {
        if (!sensor.lost) {
            answering.append(sensor.slave);
        } else if (nowMs - sensor.lastAskMs >= lostAskEveryMs) {
            lostAndDue.append(sensor.slave);
        } else {
            continue;
        }
        // Only sensors that are asked get the new time; a skipped lost sensor keeps its old one,
        // so it comes due.
        sensor.lastAskMs = nowMs;
    }
    // Lost sensors go after every answering one.
    return answering + lostAndDue;
}

qint64 SensorRoster::countSample(quint8 slave)
{
    Sensor *sensor = find(slave);
    // An unknown address gives 0, which no real sample number takes.
    return sensor ? ++sensor->samples : 0;
}

SensorRoster::Change SensorRoster::answered(quint8 slave)
{
    Sensor *sensor = find(slave);
    if (!sensor)
        return Change::None;
    sensor->timeoutsInARow = 0;
    // exchange clears lost and returns its old value, so Back is reported only on the transition.
    return std::exchange(sensor->lost, false) ? Change::Back : Change::None;
}

SensorRoster::Change SensorRoster::timedOut(quint8 slave)
{
    Sensor *sensor = find(slave);
    if (!sensor || sensor->lost)
        return Change::None;
    // With lostAfterTimeouts 2, the first timeout counts 1 and returns None; the second reaches 2
    // and marks the sensor lost if backOff is on. With backOff off, the count keeps rising, so
    // switching backOff on makes the next timeout mark the sensor lost.
    if (++sensor->timeoutsInARow < lostAfterTimeouts || !backOff)
        return Change::None;
    sensor->lost = true;
    return Change::Lost;
}

const SensorRoster::Sensor *SensorRoster::find(quint8 slave) const
{
    const auto found = std::find_if(sensors.cbegin(), sensors.cend(),
                                    [slave](const Sensor &sensor) { return sensor.slave == slave; });
    return found == sensors.cend() ? nullptr : &*found;
}

SensorRoster::Sensor *SensorRoster::find(quint8 slave)
{
    // Delegates to the const lookup; the cast is sound because this overload runs on a non-const
    // object.
    return const_cast<Sensor *>(std::as_const(*this).find(slave));
}
