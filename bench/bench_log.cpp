// What one frame line costs the trace once it is full, beside the same
// append to a nearly empty one, and the memory the full history takes.
//
//   bench_log [rounds]      (default 9; offscreen unless a display is set)
//
// A holds 100 lines, B has taken 20,000 (its view at the 5000-line cap, its
// history at 20,000). Each round appends the same lines to both, A B in even
// rounds and B A in odd ones, and times each append in thread CPU; the view
// paints between two appends, outside the timing, as it would in the window.
#include "app/messagelog.h"
#include "benchsupport.h"
#include "curve/trendchart.h"
#include "product/productconfig.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <cstdio>
#include <malloc.h>
#include <memory>
#include <vector>

namespace {

constexpr int smallFill = 100;
constexpr int largeFill = 20000;
constexpr int linesPerRound = 200;

// A 36-register answer, the longest frame the program traces routinely.
const QByteArray answer = QByteArray::fromHex("0103480000000004d2000100010001c20000000000000001f4"
                                              "000005dc000000000000000000000000000000000000000000"
                                              "000000000000000000000000000000000186a000000000a1b2");

struct Trace
{
    QWidget host;
    QPlainTextEdit *view = new QPlainTextEdit(&host);
    QLabel *status = new QLabel(&host);
    MessageLog log{view, status, &host};

    explicit Trace(int lines)
    {
        auto *layout = new QVBoxLayout(&host);
        layout->addWidget(view);
        layout->addWidget(status);
        host.resize(800, 600);
        host.show();
        for (int i = 0; i < lines; ++i)
            log.logFrame(i % 2 == 0, answer);
        QApplication::processEvents();
    }

    // Thread CPU microseconds per appended line.
    double appendLines(int count)
    {
        qint64 cpu = 0;
        for (int i = 0; i < count; ++i) {
            const qint64 before = bench::threadCpuNs();
            log.logFrame(i % 2 == 0, answer);
            cpu += bench::threadCpuNs() - before;
            QApplication::processEvents();
        }
        return double(cpu) / 1000.0 / count;
    }
};

qint64 heapInUse()
{
    return qint64(mallinfo2().uordblks);
}

void printAppendCost(int rounds)
{
    Trace small(smallFill);
    Trace large(largeFill);
    std::vector<double> smallCost, largeCost;
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            smallCost.push_back(small.appendLines(linesPerRound));
            largeCost.push_back(large.appendLines(linesPerRound));
        } else {
            largeCost.push_back(large.appendLines(linesPerRound));
            smallCost.push_back(small.appendLines(linesPerRound));
        }
        // A stays near 100 lines.
        small.log.clearView();
        small.appendLines(smallFill);
    }
    std::printf("Appending a frame line to the trace, %d rounds A B / B A of %d lines, thread CPU\n", rounds,
                linesPerRound);
    std::printf("  %-38s %s us/line\n", "A view of about 100 lines",
                bench::format(bench::spread(smallCost), 1).constData());
    std::printf("  %-38s %s us/line   (view %d blocks, history %d lines)\n", "B after 20,000 lines",
                bench::format(bench::spread(largeCost), 1).constData(), large.view->blockCount(),
                int(large.log.logLines().size()));
    std::printf("  %-38s %s   (goal <= 1.2)\n", "ratio B / A (per round)",
                bench::format(bench::spread(bench::ratios(largeCost, smallCost)), 2).constData());
}

// Heap taken by a full history and trace plus a full chart.
void printMemory()
{
    const qint64 before = heapInUse();
    auto trace = std::make_unique<Trace>(largeFill);
    ProductConfig product;
    QString error;
    product.loadFromFile(QStringLiteral(":/products/lmv.json"), &error);
    QWidget host;
    auto *chartHost = new QWidget(&host);
    auto *layout = new QVBoxLayout(&host);
    layout->addWidget(chartHost);
    TrendChart chart(product, new QLabel(&host), new QLabel(&host), &host);
    chart.setUpChart(chartHost);
    host.resize(800, 500);
    host.show();
    const qint64 startMs = QDateTime::currentMSecsSinceEpoch();
    for (int i = 0; i < 900; ++i)
        chart.appendPoint(startMs + i * 50, 1.0 + (i % 100) / 100.0);
    chart.flushPendingPoints();
    QApplication::processEvents();
    const double addedMiB = double(heapInUse() - before) / (1024.0 * 1024.0);
    std::printf("Heap taken by 20,000 history lines, the 5000-line view and 900 chart points: %.1f MiB   "
                "(goal <= 15)\n",
                addedMiB);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    printMemory();
    printAppendCost(rounds);
    return 0;
}
