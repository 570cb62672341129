#pragma once

#include "sensor.h"

#include <memory>
#include <string>
#include <vector>

// Faults the tests switch on through control lines, for one sensor.
struct Faults
{
    bool silent = false;
    int lateMs = 0;
    bool twice = false;
    Bytes noise;             // once
    bool corruptCrc = false; // once
    int asSlave = 0;         // 0: the sensor's own address
    int exceptionCode = 0;   // once
    int shortBy = 0;         // once, on the next read
};

// One sensor on the line and the faults it has been given.
struct Station
{
    Station(int slave, int baud, bool baudNeedsPowerCycle, int restingDistanceMm)
        : sensor(slave, baud, baudNeedsPowerCycle, restingDistanceMm)
    {
    }
    Sensor sensor;
    Faults faults;
};

// The sensors on one RS-485 line. The first one reads the requests off the
// line for all of them; each answers those to its own address.
class Bus
{
public:
    // One sensor per address, in the order given. With several, each rests at
    // its own distance (address × 1000 + 234 mm), so a reading tells whose it is.
    Bus(const std::vector<int> &slaves, int baud, bool baudNeedsPowerCycle);

    void attach(int fd);
    // The sensor that reads the line.
    Station &first() { return *stations.front(); }
    // The sensor now at this address, or null.
    Station *at(int slave);
    const std::vector<std::unique_ptr<Station>> &all() const { return stations; }

private:
    std::vector<std::unique_ptr<Station>> stations;
};

// The request ends in its CRC.
bool crcHolds(const Bytes &frame);
