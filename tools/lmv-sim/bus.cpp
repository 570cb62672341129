/*
 * Builds one station per address, shares the line's descriptor with every sensor, looks up a
 * station by the address it holds now, and checks a frame's trailing Modbus CRC.
 */
#include "bus.h"

#include <algorithm>

Bus::Bus(const std::vector<int> &slaves, int baud, bool baudNeedsPowerCycle)
{
    const bool several = slaves.size() > 1;
    for (const int slave : slaves) {
        // Addresses 1 and 3 rest at 1234 and 3234 mm; a lone sensor keeps the default distance.
        const int restingMm = several ? slave * 1000 + 234 : Sensor::defaultDistanceMm;
        stations.push_back(std::make_unique<Station>(slave, baud, baudNeedsPowerCycle, restingMm));
    }
}

void Bus::attach(int fd)
{
    for (const std::unique_ptr<Station> &station : stations)
        station->sensor.attach(fd);
}

Station *Bus::at(int slave)
{
    const auto found = std::find_if(stations.begin(), stations.end(), [slave](const auto &station) {
        return station->sensor.slave() == slave;
    });
    return found == stations.end() ? nullptr : found->get();
}

bool crcHolds(const Bytes &frame)
{
    if (frame.size() < 4)
        return false;
    // The CRC travels low byte first: a CRC of 0x1234 ends the frame with 34 12.
    const uint16_t crc = modbusCrc(frame.data(), frame.size() - 2);
    return frame[frame.size() - 2] == (crc & 0xFF) && frame[frame.size() - 1] == (crc >> 8);
}
