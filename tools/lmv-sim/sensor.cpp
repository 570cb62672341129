#include "sensor.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int regVersion = 0;
constexpr int regDistance = 2;
constexpr int regMeasureEnable = 4;
constexpr int regSlave = 5;
constexpr int regBaud = 6;

constexpr int standardRates[] = {1200, 2400, 4800, 9600, 14400, 19200, 38400, 57600, 76800, 115200};

bool isStandardRate(uint32_t rate)
{
    return std::find(std::begin(standardRates), std::end(standardRates), int(rate)) !=
           std::end(standardRates);
}

uint16_t wordAt(const Bytes &bytes, size_t index)
{
    return uint16_t(bytes[index] << 8 | bytes[index + 1]);
}

// Length libmodbus consumed for a request it did not accept, so it can be shown.
size_t requestLength(const uint8_t *request)
{
    const uint8_t function = request[1];
    if (function >= 1 && function <= 6)
        return 8;
    if (function == 15 || function == 16)
        return std::min<size_t>(9 + request[6], MODBUS_RTU_MAX_ADU_LENGTH);
    return 4;
}

} // namespace

uint16_t modbusCrc(const uint8_t *data, size_t length)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

void replaceCrc(Bytes &frame)
{
    const uint16_t crc = modbusCrc(frame.data(), frame.size() - 2);
    frame[frame.size() - 2] = uint8_t(crc & 0xFF);
    frame[frame.size() - 1] = uint8_t(crc >> 8);
}

std::string hexText(const Bytes &bytes)
{
    std::string text;
    char digits[3];
    for (const uint8_t byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02X", byte);
        if (!text.empty())
            text += ' ';
        text += digits;
    }
    return text;
}

Sensor::Sensor(int slave, int baud, bool needsPowerCycle, int restingDistance)
    : mapping(modbus_mapping_new(0, 0, registerCount, 0)), slaveAddress(slave), baudRate(baud),
      baudNeedsPowerCycle(needsPowerCycle), restingDistanceMm(restingDistance)
{
    // Without the pipe no answer could be captured: nothing to simulate.
    if (pipe2(capturePipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        std::perror("lmv-sim: pipe2");
        std::exit(1);
    }
    setPair(regBaud, uint32_t(baud));
    mapping->tab_registers[regVersion] = 0x0102;
    setPair(regDistance, uint32_t(restingDistanceMm));
    mapping->tab_registers[regMeasureEnable] = 1;
    mapping->tab_registers[regSlave] = uint16_t(slave);
    mapping->tab_registers[9] = 0; // OUT1 normally open
    setPair(10, 500);              // OUT1 window
    setPair(12, 1500);
    mapping->tab_registers[15] = 1; // OUT2 normally closed
    setPair(16, 1000);              // OUT2 window
    setPair(18, 3000);
    setPair(20, 100); // analogue span
    setPair(22, 5000);
    mapping->tab_registers[24] = 10; // output delay, ms
    setPair(32, 100000);             // analogue K = 1.00000
}

Sensor::~Sensor()
{
    if (context)
        modbus_free(context);
    modbus_mapping_free(mapping);
    close(capturePipe[0]);
    close(capturePipe[1]);
}

void Sensor::attach(int fd)
{
    lineFd = fd;
    resetContext();
}

// libmodbus expects the answer of another slave to follow a request it
// ignored and would swallow our next request as that answer; on a
// point-to-point pty nobody else answers, so start afresh instead.
void Sensor::resetContext()
{
    if (context)
        modbus_free(context);
    context = modbus_new_rtu("pty", baudRate, 'N', 8, 1);
    modbus_set_socket(context, lineFd);
    modbus_set_slave(context, slaveAddress);
    // We only call in when poll() saw bytes; the rest of a frame written in
    // one go is there at once, so short waits keep the loop responsive.
    modbus_set_indication_timeout(context, 0, 200000);
    modbus_set_byte_timeout(context, 0, 100000);
    // libmodbus sleeps this long before answering a malformed quantity.
    modbus_set_response_timeout(context, 0, 1000);
}

Sensor::Received Sensor::receive(Bytes *request, std::string *why)
{
    uint8_t buffer[MODBUS_RTU_MAX_ADU_LENGTH] = {};
    const int length = modbus_receive(context, buffer);
    if (length > 0) {
        request->assign(buffer, buffer + length);
        return Received::Request;
    }
    if (length == 0) {
        request->assign(buffer, buffer + requestLength(buffer));
        resetContext();
        return Received::OtherSlave;
    }
    *why = modbus_strerror(errno);
    request->clear();
    return Received::Broken;
}

void Sensor::setSlave(int address)
{
    slaveAddress = address;
    modbus_set_slave(context, address);
}

bool Sensor::setRegister(int reg, int value)
{
    if (reg < 0 || reg >= registerCount || value < 0 || value > 0xFFFF)
        return false;
    mapping->tab_registers[reg] = uint16_t(value);
    return true;
}

bool Sensor::clamp(int reg, int max)
{
    if (reg < 0 || reg >= registerCount || max < 0 || max > 0xFFFF)
        return false;
    clamps[reg] = max;
    return true;
}

// Runs a libmodbus reply with the capture pipe as its socket and returns the
// bytes it would have sent, so the caller decides when and how they go out.
template <typename Reply> Bytes Sensor::capture(Reply reply)
{
    modbus_set_socket(context, capturePipe[1]);
    reply();
    modbus_set_socket(context, lineFd);
    Bytes frame;
    uint8_t chunk[MODBUS_RTU_MAX_ADU_LENGTH];
    ssize_t got;
    while ((got = read(capturePipe[0], chunk, sizeof chunk)) > 0)
        frame.insert(frame.end(), chunk, chunk + got);
    return frame;
}

Answer Sensor::answerException(const Bytes &request, int code)
{
    Answer result;
    result.frame = capture([&] { modbus_reply_exception(context, request.data(), unsigned(code)); });
    return result;
}

Answer Sensor::answer(const Bytes &request)
{
    const uint8_t function = request[1];
    if (function != 0x03 && function != 0x06 && function != 0x10)
        return answerException(request, MODBUS_EXCEPTION_ILLEGAL_FUNCTION);

    RegisterWrite write;
    const bool isWrite = parseWrite(request, &write);
    if (isWrite) {
        const std::string refused = refusal(write);
        if (!refused.empty()) {
            Answer result = answerException(request, MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE);
            result.notes.push_back(refused);
            return result;
        }
    }
    if (function == 0x03)
        stepDistance();

    Answer result;
    result.frame = capture([&] { modbus_reply(context, request.data(), int(request.size()), mapping); });
    if (isWrite && result.frame.size() > 1 && result.frame[1] == function)
        afterWrite(write, result);
    return result;
}

// A write that libmodbus will carry out (well-formed, inside the map).
bool Sensor::parseWrite(const Bytes &request, RegisterWrite *write) const
{
    const uint8_t function = request[1];
    if (function == 0x06 && request.size() >= 8) {
        write->start = wordAt(request, 2);
        write->values = {wordAt(request, 4)};
    } else if (function == 0x10 && request.size() >= 9) {
        const int count = wordAt(request, 4);
        if (request[6] != 2 * count || request.size() < size_t(9 + 2 * count))
            return false;
        write->start = wordAt(request, 2);
        write->values.clear();
        for (int i = 0; i < count; ++i)
            write->values.push_back(wordAt(request, size_t(7 + 2 * i)));
    } else {
        return false;
    }
    return !write->values.empty() && write->start + int(write->values.size()) <= registerCount;
}

// The sensor takes addresses 1-247 (248-255 are reserved by Modbus) and only
// the rates it knows; anything else is answered with exception 3.
std::string Sensor::refusal(const RegisterWrite &write) const
{
    uint16_t image[registerCount];
    std::copy(mapping->tab_registers, mapping->tab_registers + registerCount, image);
    std::copy(write.values.begin(), write.values.end(), image + write.start);
    if (write.touches(regSlave) && (image[regSlave] < 1 || image[regSlave] > 247))
        return "refuse slave " + std::to_string(image[regSlave]);
    const uint32_t rate = uint32_t(image[regBaud]) << 16 | image[regBaud + 1];
    if ((write.touches(regBaud) || write.touches(regBaud + 1)) && !isStandardRate(rate))
        return "refuse baud " + std::to_string(rate);
    return std::string();
}

void Sensor::afterWrite(const RegisterWrite &write, Answer &result)
{
    for (const auto &[reg, max] : clamps) {
        if (write.touches(reg) && mapping->tab_registers[reg] > max)
            mapping->tab_registers[reg] = uint16_t(max);
    }
    if (write.touches(regSlave) && mapping->tab_registers[regSlave] != slaveAddress)
        result.newSlave = mapping->tab_registers[regSlave];
    const int rate = int(pair(regBaud));
    if ((write.touches(regBaud) || write.touches(regBaud + 1)) && rate != baudRate) {
        if (baudNeedsPowerCycle)
            result.notes.push_back("baud " + std::to_string(rate) + " after restart");
        else
            result.newBaud = rate;
    }
}

// A slow triangle of ±60 mm around the resting distance in 3 mm steps, so
// every read sees a new value; it starts in the middle, at the resting distance.
void Sensor::stepDistance()
{
    if (mapping->tab_registers[regMeasureEnable] == 0)
        return;
    distancePhase = (distancePhase + 1) % 80;
    const int offset = distancePhase < 40 ? distancePhase : 80 - distancePhase; // 0..40..1
    setPair(regDistance, uint32_t(restingDistanceMm + 3 * (offset - 20)));
}

uint32_t Sensor::pair(int reg) const
{
    return uint32_t(mapping->tab_registers[reg]) << 16 | mapping->tab_registers[reg + 1];
}

void Sensor::setPair(int reg, uint32_t value)
{
    mapping->tab_registers[reg] = uint16_t(value >> 16);
    mapping->tab_registers[reg + 1] = uint16_t(value & 0xFFFF);
}
