/*
 * Tests the statistics line and the export buttons of ChartMeasurePanel on a chart of its own,
 * built by init for every test from a one-field product loaded from JSON. Samples are fed 100 ms
 * apart through flush, and the statistics label, the exported PNG and CSV files, the export title
 * and the message log are checked against known values. Export buttons are driven through
 * exportTo, which swaps the panel's path asker for one that returns a fixed path, so no file
 * dialog opens. Files go into a temporary folder that lives as long as the test object.
 */
#include "gui/appidentity.h"
#include "gui/elidedlabel.h"
#include "core/language.h"
#include "gui/messagelog.h"
#include "gui/curve/chartmeasurepanel.h"
#include "gui/curve/chartview.h"
#include "gui/curve/trendchart.h"
#include "core/product/productconfig.h"

#include <QtCharts/QChart>
#include <QtTest>
#include <QtWidgets>

#include <memory>

using namespace QtCharts;

namespace {

// One plotted field at register address 2, two words, scaled by 0.001, shown in m with three
// decimals; every figure and header in the tests below follows from it.
const QByteArray productJson = R"({"id":"T","displayName":"测试","protocol":{"registersTotal":4},
    "plot":{"field":"d"},
    "fields":[{"id":"d","name":"实测距离","address":2,"words":2,"scale":0.001,
               "displayUnit":"m","decimals":3}]})";

// Local date-time of today at the given time, in ms since the epoch, so the expected texts can be
// built from the same date.
qint64 todayAt(const QTime &time)
{
    return QDateTime(QDate::currentDate(), time).toMSecsSinceEpoch();
}

} // namespace

// The statistics beside the chart and its exports, on a chart of its own fed
// with known samples.
class TestChartMeasurePanel : public QObject
{
    Q_OBJECT

    ProductConfig product;
    std::unique_ptr<QWidget> window;
    TrendChart *trend = nullptr;
    ChartMeasurePanel *panel = nullptr;
    MessageLog *log = nullptr;
    // Export target for all tests; removed with its files when the test object is destroyed.
    QTemporaryDir folder;

    template <typename T> T *child(const char *name) const
    {
        return window->findChild<T *>(QString::fromLatin1(name));
    }

    QString statsText() const { return child<QLabel>("labChartStats")->text(); }

    // Samples are stamped firstMs, firstMs+100, …; the flush puts them into the chart so the
    // statistics and exports see them.
    void flush(qint64 firstMs, const QList<double> &values)
    {
        for (int i = 0; i < values.size(); ++i)
            trend->appendPoint(firstMs + i * 100, values.at(i));
        trend->flushPendingPoints();
    }

    // Clicks the export button, the file dialog answering with this path.
    void exportTo(const char *button, const QString &path)
    {
        // Ignores every argument and returns the fixed path, so the export never waits on a
        // dialog.
        panel->setPathAsker([path](QWidget *, pathquestion::Purpose, const QString &, const QString &,
                                   const QString &, QString *) { return path; });
        QTest::mouseClick(child<QToolButton>(button), Qt::LeftButton);
    }

    // QList::value gives an empty string when the log is empty, since the index is then -1.
    QString lastLine() const { return log->logLines().value(log->logLines().size() - 1); }

private slots:
    void initTestCase() { appidentity::applyToApplication(); }

    void init()
    {
        QString error;
        // Loaded afresh in each init, because cleanup replaces the product with a default one.
        QVERIFY2(product.loadFromJson(productJson, &error), qPrintable(error));
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        auto *host = new QWidget(window.get());
        layout->addWidget(host, 1);
        // The log writes into its own text edit and label; lastLine reads its lines back.
        log = new MessageLog(new QPlainTextEdit(window.get()), new QLabel(window.get()), window.get());
        trend = new TrendChart(product, new QLabel(window.get()), new QLabel(window.get()), window.get());
        trend->setUpChart(host);
        panel = new ChartMeasurePanel(trend, product, log, window.get());
        layout->addWidget(panel->widget());
        window->resize(1000, 600);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void cleanup()
    {
        window.reset();
        // Resets the product so the next init loads the JSON into an empty config.
        product = ProductConfig();
    }

    // While following, a flush moves the view: samples that leave it leave the figures.
    void statisticsFollowTheSamplesInView()
    {
        QCOMPARE(statsText(), QStringLiteral("图中没有采样点"));
        const qint64 start = todayAt(QTime(10, 0));
        flush(start, {1, 2, 3, 4});
        // For 1, 2, 3, 4: mean 2.5, the n-1 standard deviation sqrt(5/3) = 1.291, and peak to peak
        // 4 - 1 = 3.
        QCOMPARE(
            statsText(),
            QStringLiteral("图中 4 点　最小 1.000　最大 4.000　平均 2.500　标准差 1.291　峰峰值 3.000 m"));
        flush(start + 60000, {7, 9});
        // One minute later the followed view holds only 7 and 9: mean 8, the n-1 standard
        // deviation sqrt(2) = 1.414, and peak to peak 2.
        QCOMPARE(
            statsText(),
            QStringLiteral("图中 2 点　最小 7.000　最大 9.000　平均 8.000　标准差 1.414　峰峰值 2.000 m"));
    }

    // Too narrow for the whole line: whole figures from the start, never a cut number.
    void aNarrowLineKeepsWholeFigures()
    {
        flush(todayAt(QTime(10, 0)), {1, 2, 3, 4});
        auto *label = child<QLabel>("labChartStats");
        const QString whole = statsText();
        QCOMPARE(elidedlabel::shownText(label), whole);
        const QFontMetrics metrics = label->fontMetrics();
        const int wholeWidth = metrics.horizontalAdvance(whole);
        const int labelWidth = label->width();
        // Shrinks the window so the label ends up about half as wide as the whole text; QTRY waits
        // for the layout to apply it.
        window->resize(window->width() - labelWidth + wholeWidth / 2, window->height());
        QTRY_VERIFY(label->width() < wholeWidth);
        const QString shown = elidedlabel::shownText(label);
        QVERIFY2(shown.startsWith(QStringLiteral("图中 4 点　最小 1.000　")) &&
                     shown.endsWith(QStringLiteral("　…")),
                 qPrintable(shown));
        // Drops the trailing ellipsis; what is left must be an unchanged prefix of the full line.
        QVERIFY(whole.startsWith(shown.chopped(1)));
        QVERIFY(metrics.horizontalAdvance(shown) <= label->width());
    }

    // Drawn at a size to read, whatever the window's; the chart on screen stays as it was.
    void exportsTheChartAsALargeImage()
    {
        flush(todayAt(QTime(10, 0)), {1, 2, 3});
        QChart *shown = trend->view()->chart();
        const QSizeF chartSize = shown->size();
        const QString title = shown->title();
        const QRectF plotArea = shown->plotArea();
        const QString path = folder.filePath(QStringLiteral("chart.png"));
        exportTo("btnExportChartImage", path);
        QImage image;
        QVERIFY(image.load(path, "PNG"));
        // 1600 by 900 although the window is 1000 by 600.
        QCOMPARE(image.size(), QSize(1600, 900));
        QSet<QRgb> colours; // drawn, not a blank page
        // Samples every third pixel of the middle column; more than two colours means something
        // was drawn.
        for (int y = 0; y < image.height(); y += 3)
            colours.insert(image.pixel(image.width() / 2, y));
        QVERIFY(colours.size() > 2);
        QCOMPARE(shown->size(), chartSize);
        QCOMPARE(shown->title(), title);
        QCOMPARE(shown->plotArea(), plotArea);
        // Section 1 after "] " skips the log line's time stamp.
        QCOMPARE(lastLine().section(QStringLiteral("] "), 1), QStringLiteral("已导出：%1").arg(path));
    }

    // The file's title says which stretch of time the image shows.
    void exportTitleNamesTheTimeRange_data()
    {
        QTest::addColumn<QTime>("lastSample");
        QTest::addColumn<QString>("range");
        const QDate today = QDate::currentDate();
        const QString date = today.toString(QStringLiteral("yyyy-MM-dd"));
        // The rows expect a 30 s span ending at the last sample, shown to the second: 10:00:00.200
        // gives 09:59:30 – 10:00:00.
        QTest::newRow("within a day")
            << QTime(10, 0, 0, 200) << date + QStringLiteral(" 09:59:30 – 10:00:00");
        // A last sample at 00:00:10 puts the start, 23:59:40, on yesterday's date.
        QTest::newRow("over midnight")
            << QTime(0, 0, 10)
            << today.addDays(-1).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:40 – ") +
                   date + QStringLiteral(" 00:00:10");
    }
    void exportTitleNamesTheTimeRange()
    {
        QFETCH(QTime, lastSample);
        QFETCH(QString, range);
        flush(todayAt(lastSample), {1});
        QCOMPARE(trend->exportTitle(), QStringLiteral("实测距离 (m)    ") + range);
    }

    void exportsTheSamplesInView()
    {
        const qint64 start = todayAt(QTime(10, 0));
        // The 1.5 sample is left behind when the view follows the two samples a minute later, so
        // only those two may be exported.
        flush(start, {1.5});
        flush(start + 60000, {7.25, 9});
        const QString path = folder.filePath(QStringLiteral("samples"));
        // The path has no suffix; the file is read back with .csv added.
        exportTo("btnExportChartSamples", path);
        QFile file(path + QStringLiteral(".csv"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(3), QByteArray("\xEF\xBB\xBF")); // for a spreadsheet
        const QString time =
            QDateTime::fromMSecsSinceEpoch(start + 60000).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // Times carry milliseconds (.000 and .100, 100 ms apart) and values carry the field's
        // three decimals.
        QCOMPARE(QString::fromUtf8(file.readAll()),
                 QStringLiteral("时间,数值(m)\n%1.000,7.250\n%1.100,9.000\n").arg(time));
    }

    // The messages follow the interface language; the file keeps its name and header.
    void anExportInEnglishKeepsTheFileFormat()
    {
        flush(todayAt(QTime(10, 0)), {2.5});
        const QString path = folder.filePath(QStringLiteral("english.csv"));
        QString suggested;
        panel->setPathAsker([&suggested, path](QWidget *, pathquestion::Purpose, const QString &,
                                               const QString &suggestion, const QString &, QString *) {
            suggested = suggestion;
            return path;
        });
        QVERIFY(language::apply(UiLanguage::English));
        QTest::mouseClick(child<QToolButton>("btnExportChartSamples"), Qt::LeftButton);
        // Switched back at once, before any check can return early, so a failure does not leave
        // English on for later tests.
        language::apply(UiLanguage::Chinese);
        QVERIFY2(QFileInfo(suggested).fileName().startsWith(QStringLiteral("曲线-")), qPrintable(suggested));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(3), QByteArray("\xEF\xBB\xBF"));
        const QString header = QString::fromUtf8(file.readLine());
        QCOMPARE(header, QStringLiteral("时间,数值(m)\n"));
        QCOMPARE(lastLine().section(QStringLiteral("] "), 1), QStringLiteral("Exported: %1").arg(path));
    }

    void aFailedExportNamesTheFile()
    {
        // The folder does not exist, so writing the image must fail.
        const QString path = folder.filePath(QStringLiteral("missing/chart.png"));
        exportTo("btnExportChartImage", path);
        QVERIFY2(lastLine().contains(QStringLiteral("无法写入 %1").arg(path)), qPrintable(lastLine()));
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_MAIN(TestChartMeasurePanel)
#include "tst_chartmeasurepanel.moc"
