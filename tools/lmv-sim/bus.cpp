#include "bus.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace {

constexpr int lowestSlave = 1;
constexpr int highestSlave = 247;

bool parseAddress(const std::string &text, int *address)
{
    char *end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || parsed < lowestSlave || parsed > highestSlave)
        return false;
    *address = int(parsed);
    return true;
}

// "N" or "N-M" with N <= M.
bool parseSlaveItem(const std::string &item, std::vector<int> *slaves)
{
    const size_t dash = item.find('-');
    int low = 0, high = 0;
    if (dash == std::string::npos) {
        if (!parseAddress(item, &low))
            return false;
        high = low;
    } else if (!parseAddress(item.substr(0, dash), &low) || !parseAddress(item.substr(dash + 1), &high) ||
               low > high) {
        return false;
    }
    for (int slave = low; slave <= high; ++slave) {
        if (std::find(slaves->begin(), slaves->end(), slave) != slaves->end())
            return false;
        slaves->push_back(slave);
    }
    return true;
}

} // namespace

Bus::Bus(const std::vector<int> &slaves, int baud, bool baudNeedsPowerCycle)
{
    const bool several = slaves.size() > 1;
    for (const int slave : slaves) {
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

bool parseSlaveList(const std::string &text, std::vector<int> *slaves)
{
    std::vector<int> parsed;
    std::istringstream items(text);
    std::string item;
    while (std::getline(items, item, ',')) {
        if (!parseSlaveItem(item, &parsed))
            return false;
    }
    if (parsed.empty() || text.back() == ',')
        return false;
    *slaves = parsed;
    return true;
}

bool crcHolds(const Bytes &frame)
{
    if (frame.size() < 4)
        return false;
    const uint16_t crc = modbusCrc(frame.data(), frame.size() - 2);
    return frame[frame.size() - 2] == (crc & 0xFF) && frame[frame.size() - 1] == (crc >> 8);
}
