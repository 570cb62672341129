// What one frame line costs the trace once it is full, beside the same
// append to a nearly empty one, and the memory the full history takes.
//
//   bench_log [rounds]      (default 9; offscreen unless a display is set)
//
// A holds 100 lines, B has taken 20,000 (its view at the 5000-line cap, its
// history at 20,000). Each round appends the same lines to both, A B in even
// rounds and B A in odd ones, and times each append in thread CPU, alone and
// together with the repaint of the view that follows it, as in the window.
#include "benchsupport.h"
#include "core/product/productconfig.h"
#include "gui/curve/trendchart.h"
#include "gui/messagelog.h"

#include <QApplication>
#include <QDateTime>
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

    // Thread CPU microseconds per appended line, without and with the
    // repaint of the view that follows it.
    struct Cost
    {
        double append = 0.0;
        double withPaint = 0.0;
    };
    Cost appendLines(int count)
    {
        qint64 append = 0;
        qint64 total = 0;
        for (int i = 0; i < count; ++i) {
            const qint64 before = bench::threadCpuNs();
            log.logFrame(i % 2 == 0, answer);
            append += bench::threadCpuNs() - before;
            QApplication::processEvents();
            total += bench::threadCpuNs() - before;
        }
        return {double(append) / 1000.0 / count, double(total) / 1000.0 / count};
    }
};

// Per round, the costs of A and B one after the other, in alternating order.
struct RoundCosts
{
    std::vector<double> smallAppend, largeAppend, smallTotal, largeTotal;
    void add(const Trace::Cost &small, const Trace::Cost &large)
    {
        smallAppend.push_back(small.append);
        largeAppend.push_back(large.append);
        smallTotal.push_back(small.withPaint);
        largeTotal.push_back(large.withPaint);
    }
};

void printCostRows(const char *what, const std::vector<double> &small, const std::vector<double> &large,
                   const Trace &largeTrace)
{
    std::printf("  %s\n", what);
    std::printf("    %-36s %s us/line\n", "A view of about 100 lines",
                bench::format(bench::spread(small), 1).constData());
    std::printf("    %-36s %s us/line   (view %d blocks, history %d lines)\n", "B after 20,000 lines",
                bench::format(bench::spread(large), 1).constData(), largeTrace.view->blockCount(),
                int(largeTrace.log.logLines().size()));
    std::printf("    %-36s %s   (goal <= 1.2)\n", "ratio B / A (per round)",
                bench::format(bench::spread(bench::ratios(large, small)), 2).constData());
}

qint64 heapInUse()
{
    return qint64(mallinfo2().uordblks);
}

double mebibytes(qint64 bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

void printAppendCost(int rounds)
{
    Trace small(smallFill);
    Trace large(largeFill);
    RoundCosts costs;
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            const Trace::Cost smallCost = small.appendLines(linesPerRound);
            costs.add(smallCost, large.appendLines(linesPerRound));
        } else {
            const Trace::Cost largeCost = large.appendLines(linesPerRound);
            costs.add(small.appendLines(linesPerRound), largeCost);
        }
        // A stays near 100 lines.
        small.log.clearView();
        small.appendLines(smallFill);
    }
    std::printf("Appending a frame line to the trace, %d rounds A B / B A of %d lines, thread CPU\n", rounds,
                linesPerRound);
    printCostRows("the append alone", costs.smallAppend, costs.largeAppend, large);
    printCostRows("the append and the view's repaint after it", costs.smallTotal, costs.largeTotal, large);
}

// Heap taken by a full history and trace plus a full chart.
void printMemory()
{
    const qint64 before = heapInUse();
    auto trace = std::make_unique<Trace>(largeFill);
    const qint64 afterTrace = heapInUse();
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
    const qint64 afterChart = heapInUse();
    std::printf("Heap taken by 20,000 history lines, the 5000-line view and 900 chart points: %.1f MiB   "
                "(goal <= 15)\n",
                mebibytes(afterChart - before));
    std::printf("  of which the trace (history and view) %.1f MiB, the chart %.1f MiB\n",
                mebibytes(afterTrace - before), mebibytes(afterChart - afterTrace));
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
