// Round trip of a 36-register read against lmv-sim, our SerialPort + ModbusRtu
// (A) beside libmodbus's blocking master (B) on the same pty; sampling back to
// back, `lmv-cli sample --interval 0` beside libmodbus polling the same
// registers in a loop, at once and after the frame gap lmv-cli waits; and the
// cost of ModbusRtu::feed on valid frames and on noise.
//
//   bench_modbus [rounds] [path/to/lmv-sim] [seconds per back-to-back run]
//                                        (default 7 rounds, 3 seconds)
//
// A and B run in blocks, A B in even rounds and B A in odd ones, each block
// after warm-up reads of its own. The simulator prints into a file nobody
// reads while timing. A is driven like the program drives it: a request sent
// from a timer tick as a reply of the master's, the answer arriving through
// the one event loop. Figures are medians [min–max] over the rounds; CPU is
// the benchmark thread's own (user + system), lmv-cli's that of its process.
#include "benchsupport.h"
#include "core/channel/serialport.h"
#include "core/modbus/modbusrtu.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <modbus.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int registerCount = 36;
constexpr int readsPerBlock = 300;
constexpr int warmUpReads = 30;
constexpr int baud = 115200;
constexpr int answerTimeoutMs = 2000;
// The registers the sample job reads: the built-in product's distance.
constexpr int distanceRegister = 2;
constexpr int distanceWords = 2;
// A request of 8 bytes and its answer of 9, 10 bits a byte (8N1).
constexpr double wireMsPerSample = 17 * 10 * 1000.0 / baud;

// One block's figures: the median read and the CPU per read.
struct Block
{
    double wallUs = 0.0;
    double cpuUs = 0.0;
};

// Reads through SerialPort + ModbusRtu; each request is sent from a timer
// tick, like the program's poll, and its reply finishes through
// QCoreApplication::exec.
class EventLoopReader : public QObject
{
public:
    EventLoopReader()
    {
        connect(&port, &SerialPort::received, &rtu, &ModbusRtu::feed);
        rtu.setTransport([this](const QByteArray &frame) { return port.write(frame) >= 0; });
        tick.setSingleShot(true);
        tick.setInterval(0);
        connect(&tick, &QTimer::timeout, this, &EventLoopReader::sendRequest);
    }

    // Runs warm-up and timed reads in one event loop; empty on failure.
    std::vector<double> readTimes(const QString &link, int warmUp, int timed)
    {
        times.clear();
        failed = false;
        skip = warmUp;
        remaining = warmUp + timed;
        if (!port.open(link, baud))
            return {};
        tick.start();
        QCoreApplication::exec();
        port.close();
        return failed ? std::vector<double>() : times;
    }

private:
    void sendRequest()
    {
        clock.start();
        const ModbusReply *reply = rtu.sendRead(0, registerCount, answerTimeoutMs);
        connect(reply, &ModbusReply::finished, this, [this, reply] { onFinished(*reply); });
    }

    void onFinished(const ModbusReply &reply)
    {
        const double elapsedUs = double(clock.nsecsElapsed()) / 1000.0;
        if (reply.values().size() != registerCount) {
            failed = true;
            QCoreApplication::quit();
            return;
        }
        if (skip > 0)
            --skip;
        else
            times.push_back(elapsedUs);
        if (--remaining > 0) {
            tick.start();
            return;
        }
        QCoreApplication::quit();
    }

    SerialPort port;
    ModbusRtu rtu;
    QTimer tick;
    QElapsedTimer clock;
    std::vector<double> times;
    int skip = 0;
    int remaining = 0;
    bool failed = false;
};

Block ourBlock(EventLoopReader &reader, const QString &link)
{
    const qint64 cpuBefore = bench::threadCpuNs();
    const std::vector<double> times = reader.readTimes(link, warmUpReads, readsPerBlock);
    const qint64 cpu = bench::threadCpuNs() - cpuBefore;
    if (times.empty())
        return {};
    return {bench::quantile(times, 0.5), double(cpu) / 1000.0 / (warmUpReads + readsPerBlock)};
}

struct LibmodbusCloser
{
    void operator()(modbus_t *context) const
    {
        modbus_close(context);
        modbus_free(context);
    }
};
using LibmodbusContext = std::unique_ptr<modbus_t, LibmodbusCloser>;

// libmodbus's RTU master on the link, asking slave 1; null when the link does not open.
LibmodbusContext connectLibmodbus(const QString &link)
{
    const QByteArray device = link.toLocal8Bit();
    modbus_t *context = modbus_new_rtu(device.constData(), baud, 'N', 8, 1);
    if (!context || modbus_connect(context) != 0) {
        modbus_free(context);
        return nullptr;
    }
    modbus_set_slave(context, 1);
    return LibmodbusContext(context);
}

Block libmodbusBlock(const QString &link)
{
    const LibmodbusContext context = connectLibmodbus(link);
    if (!context)
        return {};
    uint16_t values[registerCount];
    std::vector<double> times;
    QElapsedTimer clock;
    const qint64 cpuBefore = bench::threadCpuNs();
    for (int i = 0; i < warmUpReads + readsPerBlock; ++i) {
        clock.start();
        if (modbus_read_registers(context.get(), 0, registerCount, values) != registerCount)
            break;
        if (i >= warmUpReads)
            times.push_back(double(clock.nsecsElapsed()) / 1000.0);
    }
    const qint64 cpu = bench::threadCpuNs() - cpuBefore;
    if (int(times.size()) != readsPerBlock)
        return {};
    return {bench::quantile(times, 0.5), double(cpu) / 1000.0 / (warmUpReads + readsPerBlock)};
}

// A column of a comparison: its heading and the decimals of its figures.
struct Column
{
    const char *heading;
    int decimals;
};

// One side of a comparison: its row name and its per-round figures of both columns.
struct Side
{
    const char *name;
    const std::vector<double> &first;
    const std::vector<double> &second;
};

// A's and B's medians with their spread in two columns, and the ratio A / B per round.
void printAgainst(const Column &first, const Column &second, const Side &a, const Side &b)
{
    std::printf("  %-42s %-26s %s\n", "", first.heading, second.heading);
    for (const Side &side : {a, b})
        std::printf("  %-42s %-26s %s\n", side.name,
                    bench::format(bench::spread(side.first), first.decimals).constData(),
                    bench::format(bench::spread(side.second), second.decimals).constData());
    const QByteArray ratioName = QByteArray("ratio A / ") + b.name[0] + " (per round)";
    std::printf("  %-42s %-26s %s\n", ratioName.constData(),
                bench::format(bench::spread(bench::ratios(a.first, b.first)), 2).constData(),
                bench::format(bench::spread(bench::ratios(a.second, b.second)), 2).constData());
}

bool printRoundTrips(const QString &link, int rounds)
{
    EventLoopReader reader;
    std::vector<double> ourWall, ourCpu, theirWall, theirCpu;
    for (int round = 0; round < rounds; ++round) {
        Block ours, theirs;
        if (round % 2 == 0) {
            ours = ourBlock(reader, link);
            theirs = libmodbusBlock(link);
        } else {
            theirs = libmodbusBlock(link);
            ours = ourBlock(reader, link);
        }
        if (ours.wallUs <= 0.0 || theirs.wallUs <= 0.0) {
            std::printf("  round %d failed: %s\n", round, ours.wallUs <= 0.0 ? "ours" : "libmodbus");
            return false;
        }
        ourWall.push_back(ours.wallUs);
        ourCpu.push_back(ours.cpuUs);
        theirWall.push_back(theirs.wallUs);
        theirCpu.push_back(theirs.cpuUs);
    }
    std::printf("Round trip, read %d holding registers at %d baud over a pty\n", registerCount, baud);
    std::printf("  %d rounds A B / B A, %d reads per block after %d warm-up reads\n", rounds, readsPerBlock,
                warmUpReads);
    printAgainst({"wall us/read (median)", 1}, {"thread CPU us/read", 1},
                 {"A SerialPort + ModbusRtu (event loop)", ourWall, ourCpu},
                 {"B libmodbus modbus_read_registers", theirWall, theirCpu});
    std::printf("  goals: wall ratio <= 1.00, CPU ratio <= 1.00\n");
    return true;
}

// Samples per second of one back-to-back run and the CPU each sample cost.
struct Rate
{
    double perSecond = 0.0;
    double cpuUs = 0.0;
};

double childrenCpuNs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (double(usage.ru_utime.tv_sec) + double(usage.ru_stime.tv_sec)) * 1e9 +
           (double(usage.ru_utime.tv_usec) + double(usage.ru_stime.tv_usec)) * 1e3;
}

// The time a line of lmv-cli's output (time, value, unit) begins with.
qint64 sampleTimeMs(const QByteArray &line)
{
    const QString time = QString::fromLatin1(line.left(line.indexOf('\t')));
    return QDateTime::fromString(time, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toMSecsSinceEpoch();
}

// lmv-cli sample --interval 0 for the given time: the rate from its first
// sample's time to its last; CPU of the whole process, start-up included.
Rate cliRate(const QString &link, int seconds)
{
    const double cpuBefore = childrenCpuNs();
    QProcess cli;
    cli.start(QStringLiteral(LMV_CLI_PATH),
              {QStringLiteral("sample"), QStringLiteral("--port"), link, QStringLiteral("--interval"),
               QStringLiteral("0"), QStringLiteral("--duration"), QString::number(seconds)});
    if (!cli.waitForFinished(seconds * 1000 + 30000) || cli.exitStatus() != QProcess::NormalExit ||
        cli.exitCode() != 0)
        return {};
    const double cpuNs = childrenCpuNs() - cpuBefore;
    const QList<QByteArray> lines = cli.readAllStandardOutput().trimmed().split('\n');
    const qint64 spanMs = lines.size() > 1 ? sampleTimeMs(lines.last()) - sampleTimeMs(lines.first()) : 0;
    if (spanMs <= 0)
        return {};
    return {double(lines.size() - 1) * 1000.0 / double(spanMs), cpuNs / 1000.0 / double(lines.size())};
}

// libmodbus reading the same registers in a loop for the given time, each
// read gapUs after the answer before (0: at once).
Rate libmodbusRate(const QString &link, int seconds, int gapUs)
{
    const LibmodbusContext context = connectLibmodbus(link);
    if (!context)
        return {};
    uint16_t values[distanceWords];
    qint64 samples = 0;
    bool failed = false;
    QElapsedTimer clock;
    clock.start();
    const qint64 cpuBefore = bench::threadCpuNs();
    while (!failed && clock.elapsed() < seconds * 1000) {
        failed =
            modbus_read_registers(context.get(), distanceRegister, distanceWords, values) != distanceWords;
        ++samples;
        if (gapUs > 0)
            usleep(useconds_t(gapUs));
    }
    const qint64 cpu = bench::threadCpuNs() - cpuBefore;
    const double elapsedS = double(clock.nsecsElapsed()) / 1e9;
    if (failed)
        return {};
    return {double(samples) / elapsedS, double(cpu) / 1000.0 / double(samples)};
}

bool printBackToBack(const QString &link, int rounds, int seconds)
{
    // lmv-cli lets the line fall silent for the frame gap after each answer;
    // libmodbus asks again at once, so it is measured both ways.
    const int gapUs = ModbusRtu::frameGapMs(baud) * 1000;
    std::vector<double> ourRate, ourCpu, theirRate, theirCpu, gapRate, gapCpu;
    for (int round = 0; round < rounds; ++round) {
        Rate ours, theirs, gapped;
        if (round % 2 == 0) {
            ours = cliRate(link, seconds);
            theirs = libmodbusRate(link, seconds, 0);
            gapped = libmodbusRate(link, seconds, gapUs);
        } else {
            gapped = libmodbusRate(link, seconds, gapUs);
            theirs = libmodbusRate(link, seconds, 0);
            ours = cliRate(link, seconds);
        }
        if (ours.perSecond <= 0.0 || theirs.perSecond <= 0.0 || gapped.perSecond <= 0.0) {
            std::printf("  back-to-back round %d failed: %s\n", round,
                        ours.perSecond <= 0.0 ? "lmv-cli" : "libmodbus");
            return false;
        }
        ourRate.push_back(ours.perSecond);
        ourCpu.push_back(ours.cpuUs);
        theirRate.push_back(theirs.perSecond);
        theirCpu.push_back(theirs.cpuUs);
        gapRate.push_back(gapped.perSecond);
        gapCpu.push_back(gapped.cpuUs);
    }
    std::printf("Sampling back to back, registers %d-%d at %d baud over a pty\n", distanceRegister,
                distanceRegister + distanceWords - 1, baud);
    std::printf("  %d rounds A B C / C B A, %d s per run\n", rounds, seconds);
    const Column rate{"samples/s (median)", 0};
    const Column cpu{"CPU us/sample", 1};
    const Side ourSide{"A lmv-cli sample --interval 0 (process)", ourRate, ourCpu};
    printAgainst(rate, cpu, ourSide, {"B libmodbus modbus_read_registers loop", theirRate, theirCpu});
    std::printf("  same A against C, libmodbus waiting the frame gap of %d us after each answer:\n", gapUs);
    printAgainst(rate, cpu, ourSide, {"C libmodbus loop + usleep(gap)", gapRate, gapCpu});
    std::printf("  the wire's limit at %d baud: %.0f samples/s (8 + 9 bytes, %.2f ms), %.0f samples/s with\n"
                "  the 1.75 ms gap of 3.5 characters between frames (lmv-sim adds no turnaround of\n"
                "  its own, a pty no time per byte); goal: samples/s ratio >= 1.00\n",
                baud, 1000.0 / wireMsPerSample, wireMsPerSample, 1000.0 / (wireMsPerSample + 1.75));
    return true;
}

QByteArray validFrames(int count)
{
    QByteArray response = QByteArray::fromHex("010348");
    for (int i = 0; i < registerCount; ++i)
        response += QByteArray::fromHex("04d2");
    return ModbusRtu::appendCrc(response).repeated(count);
}

QByteArray randomBytes(int size, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray bytes(size, '\0');
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

// The stream cut into pieces of 1 to 512 bytes, as reads of a serial port
// come; cut before timing.
QList<QByteArray> randomChunks(const QByteArray &stream, quint32 seed)
{
    QRandomGenerator generator(seed);
    QList<QByteArray> chunks;
    for (int offset = 0; offset < stream.size();) {
        const int size = int(generator.bounded(1, 513));
        chunks.append(stream.mid(offset, size));
        offset += size;
    }
    return chunks;
}

// Thread CPU nanoseconds per byte of feeding the chunks to a fresh master;
// *events counts what it reported.
double feedCostNsPerByte(const QList<QByteArray> &chunks, qint64 bytes, qint64 *events)
{
    ModbusRtu rtu;
    qint64 count = 0;
    QObject::connect(&rtu, &ModbusRtu::registersRead, [&count] { ++count; });
    QObject::connect(&rtu, &ModbusRtu::frameDiscarded, [&count] { ++count; });
    const qint64 before = bench::threadCpuNs();
    for (const QByteArray &chunk : chunks)
        rtu.feed(chunk);
    const qint64 cpu = bench::threadCpuNs() - before;
    *events = count;
    return double(cpu) / double(bytes);
}

void printFrameThroughput(int rounds)
{
    const QByteArray stream = validFrames(20000);
    std::vector<double> rates;
    qint64 frames = 0;
    for (int round = 0; round < rounds; ++round) {
        const QList<QByteArray> chunks = randomChunks(stream, 1000 + quint32(round));
        rates.push_back(1000.0 / feedCostNsPerByte(chunks, stream.size(), &frames));
    }
    std::printf("ModbusRtu::feed, thread CPU, %d rounds\n", rounds);
    std::printf("  %-42s %s MB/s  (%lld frames; goal >= 100)\n", "valid 77-byte answers, chunks of 1-512 B",
                bench::format(bench::spread(rates), 1).constData(), frames);
}

// Sizes interleaved: each round feeds every size, in a rotated order.
void printNoiseCost(int rounds)
{
    const std::vector<int> sizes = {64 * 1024, 256 * 1024, 1024 * 1024};
    std::vector<QByteArray> noise;
    for (int size : sizes)
        noise.push_back(randomBytes(size, 20240513));
    std::vector<std::vector<double>> costs(sizes.size());
    std::vector<qint64> discards(sizes.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t step = 0; step < sizes.size(); ++step) {
            const std::size_t i = (step + std::size_t(round)) % sizes.size();
            costs[i].push_back(feedCostNsPerByte({noise[i]}, noise[i].size(), &discards[i]));
        }
    }
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const QByteArray label = "random bytes, " + QByteArray::number(sizes[i] / 1024) + " KiB in one chunk";
        std::printf("  %-42s %s ns/byte  (%lld discards)\n", label.constData(),
                    bench::format(bench::spread(costs[i]), 2).constData(), discards[i]);
    }
    std::printf("  %-42s %s  (goal: flat, about 1)\n", "per-byte cost 1 MiB / 64 KiB (per round)",
                bench::format(bench::spread(bench::ratios(costs.back(), costs.front())), 2).constData());
}

bool startSimulator(QProcess &sim, const QString &program, const QString &link, const QString &output)
{
    sim.setStandardOutputFile(output);
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(program, {QStringLiteral("--link"), link});
    return sim.waitForStarted(5000) && bench::waitForFileLine(output, "ready ", 5000);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rounds = args.size() > 1 ? qMax(1, args.at(1).toInt()) : 7;
    const QString program = args.size() > 2 ? args.at(2) : QStringLiteral(LMV_SIM_PATH);
    const int backToBackSeconds = args.size() > 3 ? qMax(1, args.at(3).toInt()) : 3;
    QTemporaryDir directory;
    const QString link = directory.filePath(QStringLiteral("ttyLMV0"));
    QProcess sim;
    if (!startSimulator(sim, program, link, directory.filePath(QStringLiteral("sim.out")))) {
        std::fprintf(stderr, "bench_modbus: %s did not get ready\n", qPrintable(program));
        return 1;
    }
    std::printf("lmv-sim: %s\n", qPrintable(program));
    const bool ok = printRoundTrips(link, rounds) && printBackToBack(link, rounds, backToBackSeconds);
    printFrameThroughput(rounds);
    printNoiseCost(rounds);
    sim.closeWriteChannel();
    sim.waitForFinished(3000);
    return ok ? 0 : 1;
}
