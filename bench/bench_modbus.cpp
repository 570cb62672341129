// Round trip of a 36-register read against lmv-sim, ours beside libmodbus's
// master, and the throughput of ModbusRtu::feed on frames and on noise.
//
//   bench_modbus [path/to/lmv-sim]
#include "modbus/modbusrtu.h"
#include "serial/serialport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <modbus.h>
#include <vector>

namespace {

constexpr int registerCount = 36;
constexpr int roundTrips = 500;
constexpr int warmUp = 20;
constexpr int baud = 115200;

double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0.0 : samples[samples.size() / 2];
}

bool startSimulator(QProcess &sim, const QString &program, const QString &link)
{
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(program, {QStringLiteral("--link"), link});
    if (!sim.waitForStarted(5000))
        return false;
    QByteArray printed;
    while (!printed.contains("ready ") && sim.waitForReadyRead(5000))
        printed += sim.readAllStandardOutput();
    // From here on its request lines only need draining.
    QObject::connect(&sim, &QProcess::readyReadStandardOutput, [&sim] { sim.readAllStandardOutput(); });
    return printed.contains("ready ");
}

// Microseconds per read, SerialPort + ModbusRtu driven by the event loop.
std::vector<double> ourRoundTrips(const QString &link)
{
    SerialPort port;
    ModbusRtu rtu;
    QObject::connect(&port, &SerialPort::received, &rtu, &ModbusRtu::feed);
    std::vector<double> samples;
    if (!port.open(link, baud))
        return samples;
    QEventLoop loop;
    bool answered = false;
    QObject::connect(&rtu, &ModbusRtu::registersRead, [&](quint16, const QList<quint16> &values) {
        answered = values.size() == registerCount;
        loop.quit();
    });
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    for (int i = 0; i < warmUp + roundTrips; ++i) {
        QElapsedTimer clock;
        clock.start();
        answered = false;
        timeout.start(1000);
        port.write(rtu.buildReadHoldingRegisters(0, registerCount));
        loop.exec();
        if (!answered)
            return {};
        if (i >= warmUp)
            samples.push_back(double(clock.nsecsElapsed()) / 1000.0);
    }
    return samples;
}

// Microseconds per read with libmodbus's own master on the same kind of pty.
std::vector<double> libmodbusRoundTrips(const QString &link)
{
    std::vector<double> samples;
    const QByteArray device = link.toLocal8Bit();
    modbus_t *context = modbus_new_rtu(device.constData(), baud, 'N', 8, 1);
    if (!context || modbus_connect(context) != 0) {
        modbus_free(context);
        return samples;
    }
    modbus_set_slave(context, 1);
    uint16_t values[registerCount];
    for (int i = 0; i < warmUp + roundTrips; ++i) {
        const auto begin = std::chrono::steady_clock::now();
        const int read = modbus_read_registers(context, 0, registerCount, values);
        const auto end = std::chrono::steady_clock::now();
        if (read != registerCount)
            break;
        if (i >= warmUp)
            samples.push_back(std::chrono::duration<double, std::micro>(end - begin).count());
        QCoreApplication::processEvents(); // drain the simulator's output
    }
    modbus_close(context);
    modbus_free(context);
    return samples;
}

// Nanoseconds per byte of feeding the stream in chunks of the given size;
// the best of a few runs.
double feedCost(const QByteArray &stream, int chunkSize, qint64 *events)
{
    double best = 0.0;
    for (int run = 0; run < 3; ++run) {
        ModbusRtu rtu;
        qint64 count = 0;
        QObject::connect(&rtu, &ModbusRtu::registersRead, [&count] { ++count; });
        QObject::connect(&rtu, &ModbusRtu::frameDiscarded, [&count] { ++count; });
        QElapsedTimer clock;
        clock.start();
        for (int offset = 0; offset < stream.size(); offset += chunkSize)
            rtu.feed(stream.mid(offset, chunkSize));
        const double perByte = double(clock.nsecsElapsed()) / double(stream.size());
        best = run == 0 ? perByte : std::min(best, perByte);
        *events = count;
    }
    return best;
}

QByteArray validFrames(int count)
{
    QByteArray response = QByteArray::fromHex("010348");
    for (int i = 0; i < registerCount; ++i)
        response += QByteArray::fromHex("04d2");
    response = ModbusRtu::appendCrc(response);
    return response.repeated(count);
}

QByteArray randomBytes(int size)
{
    QRandomGenerator generator(20240513);
    QByteArray bytes(size, '\0');
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

void printRoundTrips(const QString &link)
{
    const std::vector<double> ours = ourRoundTrips(link);
    const std::vector<double> theirs = libmodbusRoundTrips(link);
    std::printf("Round trip, read %d holding registers at %d baud over a pty (median of %d):\n",
                registerCount, baud, roundTrips);
    if (ours.empty() || theirs.empty()) {
        std::printf("  failed: %s\n", ours.empty() ? "SerialPort + ModbusRtu" : "libmodbus");
        return;
    }
    std::printf("  %-44s %9.1f us\n", "SerialPort + ModbusRtu (Qt event loop)", median(ours));
    std::printf("  %-44s %9.1f us\n", "libmodbus modbus_read_registers (blocking)", median(theirs));
    std::printf("  %-44s %9.2f\n", "ratio ours / libmodbus", median(ours) / median(theirs));
}

void printFeedThroughput()
{
    qint64 events = 0;
    const QByteArray frames = validFrames(20000);
    const double frameCost = feedCost(frames, 4096, &events);
    std::printf("ModbusRtu::feed:\n");
    std::printf("  %-44s %9.2f ns/byte %8.1f MB/s  (%lld frames)\n", "valid 77-byte responses, 4 KiB chunks",
                frameCost, 1000.0 / frameCost, events);
    const double small = feedCost(randomBytes(64 * 1024), 64 * 1024, &events);
    std::printf("  %-44s %9.2f ns/byte  (%lld discards)\n", "random bytes, 64 KiB in one chunk", small,
                events);
    const double large = feedCost(randomBytes(1024 * 1024), 1024 * 1024, &events);
    std::printf("  %-44s %9.2f ns/byte  (%lld discards)\n", "random bytes, 1 MiB in one chunk", large,
                events);
    std::printf("  %-44s %9.2f\n", "per-byte cost ratio 1 MiB / 64 KiB", large / small);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString program = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(LMV_SIM_PATH);
    QTemporaryDir directory;
    const QString link = directory.filePath(QStringLiteral("ttyLMV0"));
    QProcess sim;
    if (!startSimulator(sim, program, link)) {
        std::fprintf(stderr, "bench_modbus: %s did not get ready\n", qPrintable(program));
        return 1;
    }
    std::printf("lmv-sim: %s\n", qPrintable(program));
    printRoundTrips(link);
    printFeedThroughput();
    sim.closeWriteChannel();
    sim.waitForFinished(3000);
    return 0;
}
