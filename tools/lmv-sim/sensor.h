#pragma once

#include <cstdint>
#include <map>
#include <modbus.h>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// CRC-16/MODBUS, for frames the simulator alters after libmodbus built them.
uint16_t modbusCrc(const uint8_t *data, size_t length);
void replaceCrc(Bytes &frame);
std::string hexText(const Bytes &bytes);

// What the sensor does about one request.
struct Answer
{
    Bytes frame;      // empty: nothing goes on the line (broadcast)
    int newSlave = 0; // takes effect once the answer has been sent
    int newBaud = 0;  // likewise
    std::vector<std::string> notes;
};

// The built-in product's 36 holding registers behind a libmodbus RTU slave.
// libmodbus frames and checks the requests and builds every answer; this
// class adds what the real sensor does besides: a moving distance, a new
// address or rate after it is written, refusing values it cannot take.
class Sensor
{
public:
    static constexpr int registerCount = 36;
    static constexpr int defaultDistanceMm = 1234;

    // The distance moves around restingDistanceMm, in registers 2-3.
    Sensor(int slave, int baud, bool baudNeedsPowerCycle, int restingDistanceMm = defaultDistanceMm);
    ~Sensor();
    Sensor(const Sensor &) = delete;
    Sensor &operator=(const Sensor &) = delete;

    void attach(int fd);

    enum class Received { Request, OtherSlave, Broken };
    Received receive(Bytes *request, std::string *why);

    Answer answer(const Bytes &request);
    Answer answerException(const Bytes &request, int code);

    int slave() const { return slaveAddress; }
    int baud() const { return baudRate; }
    void setSlave(int address);
    void setBaud(int rate) { baudRate = rate; }
    bool setRegister(int reg, int value);
    bool clamp(int reg, int max);

private:
    struct RegisterWrite
    {
        int start = 0;
        std::vector<uint16_t> values;
        bool touches(int reg) const { return reg >= start && reg < start + int(values.size()); }
    };

    void resetContext();
    bool parseWrite(const Bytes &request, RegisterWrite *write) const;
    std::string refusal(const RegisterWrite &write) const;
    void afterWrite(const RegisterWrite &write, Answer &answer);
    void stepDistance();
    uint32_t pair(int reg) const;
    void setPair(int reg, uint32_t value);
    template <typename Reply> Bytes capture(Reply reply);

    modbus_t *context = nullptr;
    modbus_mapping_t *mapping = nullptr;
    int lineFd = -1;
    int capturePipe[2] = {-1, -1};
    int slaveAddress;
    int baudRate;
    bool baudNeedsPowerCycle;
    int restingDistanceMm;
    int distancePhase = 20;
    std::map<int, int> clamps;
};
