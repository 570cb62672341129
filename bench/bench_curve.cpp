// The live curve against lmv-sim: samples per second at the shortest
// interval beside the rate the interval allows, the process CPU time per
// sample, and what one chart flush costs once the chart holds 900 points.
//
//   bench_curve [seconds]      (default 30; offscreen unless a display is set)
#include "app/appidentity.h"
#include "app/mainwindow.h"
#include "curve/chartview.h"
#include "curve/trendchart.h"
#include "product/productconfig.h"
#include "support/simprocess.h"
#include "support/windowdriver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int intervalMs = 50;
constexpr int flushRuns = 200;
constexpr int pointsPerFlush = 500 / intervalMs; // one flush tick's worth at the interval

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0.0 : samples[samples.size() / 2];
}

// Rows of the recording the window reported when sampling stopped, or -1.
int savedRows(const MainWindow &window)
{
    const QRegularExpression saved(QStringLiteral("^CSV 已保存（(\\d+) 行数据）"));
    const QStringList texts = windowdriver::eventTexts(window);
    for (auto it = texts.crbegin(); it != texts.crend(); ++it) {
        const QRegularExpressionMatch match = saved.match(*it);
        if (match.hasMatch())
            return match.captured(1).toInt();
    }
    return -1;
}

bool benchSampling(int seconds)
{
    SimProcess sim;
    if (!sim.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(sim.errorString()));
        return false;
    }
    MainWindow window;
    window.resize(1280, 800);
    window.show();
    windowdriver::openPort(window, sim.linkPath());
    windowdriver::widget<QSpinBox>(window, "spnInterval")->setValue(intervalMs);

    QElapsedTimer wall;
    const double cpuBefore = processCpuSeconds();
    wall.start();
    windowdriver::click(window, "btnCurveStart");
    QTest::qWait(seconds * 1000);
    windowdriver::click(window, "btnCurveStart");
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    const double cpu = processCpuSeconds() - cpuBefore;

    const int samples = savedRows(window);
    if (samples <= 0) {
        std::fprintf(stderr, "no samples recorded\n");
        return false;
    }
    std::printf("sampling lmv-sim at %d ms for %.1f s\n", intervalMs, elapsed);
    std::printf("  samples per second     %8.2f   (the interval allows %.2f)\n", samples / elapsed,
                1000.0 / intervalMs);
    std::printf("  process CPU per sample %8.3f ms (%.2f s CPU for %d samples, %.1f %% of one core)\n",
                cpu * 1000.0 / samples, cpu, samples, 100.0 * cpu / elapsed);
    return true;
}

void benchFlush()
{
    ProductConfig product;
    QString error;
    if (!product.loadFromFile(QStringLiteral(":/products/lmv.json"), &error))
        std::fprintf(stderr, "%s\n", qPrintable(error));
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    auto *valueLabel = new QLabel(&host);
    auto *unitLabel = new QLabel(&host);
    auto *chartHost = new QWidget(&host);
    layout->addWidget(valueLabel);
    layout->addWidget(unitLabel);
    layout->addWidget(chartHost, 1);
    TrendChart chart(product, valueLabel, unitLabel, &host);
    chart.setUpChart(chartHost);
    host.resize(800, 500);
    host.show();
    if (!QTest::qWaitForWindowExposed(&host))
        std::fprintf(stderr, "the chart window was not exposed\n");

    qint64 timeMs = QDateTime::currentMSecsSinceEpoch();
    int step = 0;
    auto addPoints = [&](int count) {
        for (int i = 0; i < count; ++i, ++step, timeMs += intervalMs)
            chart.appendPoint(timeMs, 1.0 + 0.2 * std::sin(step / 20.0));
    };
    addPoints(900);
    chart.flushPendingPoints();

    std::vector<double> flushOnly;
    std::vector<double> withRepaint;
    for (int run = 0; run < flushRuns; ++run) {
        addPoints(pointsPerFlush);
        QElapsedTimer clock;
        clock.start();
        chart.flushPendingPoints();
        flushOnly.push_back(double(clock.nsecsElapsed()) / 1000.0);
        chart.view()->viewport()->repaint();
        withRepaint.push_back(double(clock.nsecsElapsed()) / 1000.0);
    }
    std::printf("chart flush at 900 points (%d new points each, median of %d)\n", pointsPerFlush, flushRuns);
    std::printf("  flush                  %8.1f us\n", median(flushOnly));
    std::printf("  flush and repaint      %8.1f us (antialiasing off)\n", median(withRepaint));
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("LMV_SIM"))
        qputenv("LMV_SIM", LMV_SIM_PATH);
    QApplication app(argc, argv);
    appidentity::applyToApplication();
    const int seconds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 30;

    if (!benchSampling(seconds))
        return 1;
    benchFlush();
    return 0;
}
