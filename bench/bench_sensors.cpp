// Several sensors on one line at 115200 baud, polled every 50 ms by the
// core's sampler against lmv-sim: samples per second per sensor with four
// sensors, the others' rate while one is silent, and the CPU one round of
// polls costs with four sensors beside one sensor's.
//
//   bench_sensors [seconds] [rounds]      (default 5 s per run, 3 rounds)
//
// Each round runs one sensor, four, and four with slave 3 silent, once as
// the window polls (a tick inside a round is dropped) and once as lmv-cli
// does (it is kept: the next round starts as the late one ends). The silent
// run is measured after slave 3 has been reported lost. CPU is this thread's
// (the event loop's), per round of polls; medians with the min–max spread
// over the rounds.
#include "benchsupport.h"
#include "core/channel/serialport.h"
#include "core/modbus/busturn.h"
#include "core/modbus/modbusrtu.h"
#include "core/product/productconfig.h"
#include "core/report/eventreport.h"
#include "core/sampling/sampler.h"
#include "support/builtinproduct.h"
#include "support/simprocess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <map>
#include <vector>

namespace {

constexpr int intervalMs = 50;
constexpr int silentSlave = 3;
const QList<int> fourSensors{1, 2, 3, 4};

class QuietReport : public EventReport
{
public:
    void appendLog(const QString &) override {}
    void appendError(const QString &) override {}
    void reportError(const QString &) override {}
    void logFrame(bool, const QByteArray &) override {}
    void showStatus(const QString &, bool) override {}
};

struct Run
{
    // Samples per second, by slave.
    std::map<int, double> rates;
    double cpuUsPerRound = 0;
};

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Samples the sensors for seconds, after the silent one (if any) is lost.
Run measure(SimProcess &sim, const QList<int> &sensors, bool silent, bool lateTicksKept, int seconds)
{
    SerialPort port;
    ModbusRtu master;
    const ProductConfig product = builtInProduct();
    QuietReport report;
    BusTurn turn([&port] { return port.isOpen(); });
    Sampler sampler(port, master, product, report, turn);
    QObject::connect(&port, &SerialPort::received, &master, &ModbusRtu::feed);
    master.setTransport([&port](const QByteArray &frame) { return port.write(frame) >= 0; });
    if (!port.open(sim.linkPath(), 115200)) {
        std::fprintf(stderr, "bench_sensors: cannot open %s\n", qPrintable(sim.linkPath()));
        return {};
    }
    sim.send(QStringLiteral("slave %1 silent %2").arg(silentSlave).arg(silent ? "on" : "off"));

    std::map<int, int> counts;
    bool counting = false;
    SampleBuffer::Reader reader = sampler.buffer().newReader();
    QObject::connect(&sampler.buffer(), &SampleBuffer::samplesArrived, [&] {
        for (const Sample &sample : sampler.buffer().takeNew(reader).samples)
            counts[sample.slave] += counting;
    });
    sampler.setSensors(sensors);
    sampler.setInterval(intervalMs);
    sampler.setFirstPollAtStart(lateTicksKept);
    sampler.setLateTicksKept(lateTicksKept);
    sampler.startSampling();
    QElapsedTimer lossWait;
    lossWait.start();
    while (silent && !sampler.isSensorLost(silentSlave) && lossWait.elapsed() < 5000)
        wait(10);
    wait(500);

    counting = true;
    const qint64 cpuStart = bench::threadCpuNs();
    QElapsedTimer clock;
    clock.start();
    wait(seconds * 1000);
    const double elapsedS = clock.nsecsElapsed() / 1e9;
    const qint64 cpuNs = bench::threadCpuNs() - cpuStart;
    counting = false;
    sampler.stopSampling();

    Run run;
    for (const int slave : sensors)
        run.rates[slave] = counts[slave] / elapsedS;
    const double rounds = counts[sensors.first()];
    run.cpuUsPerRound = rounds > 0 ? cpuNs / 1e3 / rounds : 0;
    return run;
}

std::vector<double> column(const std::vector<Run> &runs, int slave)
{
    std::vector<double> values;
    for (const Run &run : runs)
        values.push_back(run.rates.count(slave) ? run.rates.at(slave) : 0.0);
    return values;
}

std::vector<double> cpuColumn(const std::vector<Run> &runs)
{
    std::vector<double> values;
    for (const Run &run : runs)
        values.push_back(run.cpuUsPerRound);
    return values;
}

void printMode(const char *mode, const std::vector<Run> &one, const std::vector<Run> &four,
               const std::vector<Run> &silent)
{
    std::printf("\n%s\n", mode);
    std::printf("  one sensor: %s samples/s, CPU %s us per round\n",
                bench::format(bench::spread(column(one, 1)), 1).constData(),
                bench::format(bench::spread(cpuColumn(one)), 0).constData());
    std::printf("  four sensors, CPU %s us per round (%s x one sensor's)\n",
                bench::format(bench::spread(cpuColumn(four)), 0).constData(),
                bench::format(bench::spread(bench::ratios(cpuColumn(four), cpuColumn(one))), 2).constData());
    for (const int slave : fourSensors) {
        const std::vector<double> rates = column(four, slave), quiet = column(silent, slave);
        std::printf("    slave %d: %s samples/s; slave %d silent: %s (%s of its rate)\n", slave,
                    bench::format(bench::spread(rates), 1).constData(), silentSlave,
                    bench::format(bench::spread(quiet), 1).constData(),
                    bench::format(bench::spread(bench::ratios(quiet, rates)), 2).constData());
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int seconds = args.size() > 1 ? qMax(1, args.at(1).toInt()) : 5;
    const int rounds = args.size() > 2 ? qMax(1, args.at(2).toInt()) : 3;
    if (qEnvironmentVariableIsEmpty("LMV_SIM"))
        qputenv("LMV_SIM", LMV_SIM_PATH);

    SimProcess sim;
    if (!sim.start({QStringLiteral("--slaves"), QStringLiteral("1-4"), QStringLiteral("--quiet")})) {
        std::fprintf(stderr, "bench_sensors: %s\n", qPrintable(sim.errorString()));
        return 1;
    }
    std::printf("bench_sensors: %d s per run, %d rounds, interval %d ms, 115200 baud\n", seconds, rounds,
                intervalMs);
    for (const bool kept : {false, true}) {
        std::vector<Run> one, four, silent;
        for (int round = 0; round < rounds; ++round) {
            one.push_back(measure(sim, {1}, false, kept, seconds));
            four.push_back(measure(sim, fourSensors, false, kept, seconds));
            silent.push_back(measure(sim, fourSensors, true, kept, seconds));
        }
        printMode(kept ? "late ticks kept (lmv-cli sample)" : "late ticks dropped (the window)", one, four,
                  silent);
    }
    return 0;
}
