/*
 * Drives a main window end to end against a simulated line with slaves 1, 2 and 3. Sensors are
 * added by typing, and one is renamed in its cell. Sampling and CSV recording then run while the
 * simulator silences slave 2 and later brings it back. A reader on the sampler's buffer counts
 * samples per slave, and those counts pace every wait. The one test depends on its order: settings
 * are removed first, and the list saved along the way is read back by a second window before every
 * row is removed.
 */
#include "core/sampling/sampler.h"
#include "gui/curve/chartview.h"
#include "support/simprocess.h"
#include "support/windowdriver.h"

#include <QtCharts/QChart>
#include <QtCharts/QLegend>

using namespace windowdriver;

namespace {

// A live value as the table shows it: digits, a point, then exactly three decimals.
const QRegularExpression liveValue(QStringLiteral("^\\d+\\.\\d{3}$"));

QString csvPathOf(const MainWindow &window)
{
    // The path is whatever follows the prefix in the latest event that starts with it; with no
    // such event the result is empty, which the test checks before using it.
    const QStringList started = eventsStartingWith(window, QStringLiteral("开始记录 CSV："));
    return started.isEmpty() ? QString() : started.last().mid(QStringLiteral("开始记录 CSV：").size());
}

QStringList csvLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The first three bytes are skipped before decoding, so the header row is the first element;
    // removeLast drops the empty piece after the final newline.
    QStringList lines = QString::fromUtf8(file.readAll().mid(3)).split(QLatin1Char('\n'));
    lines.removeLast();
    return lines;
}

} // namespace

// Three sensors on one simulated line, driven through the window as a user
// would: added by typing their addresses into the sensors list, sampled and
// recorded together while one of them stops answering for a while.
class TestSeveralSensorsWindow : public QObject
{
    Q_OBJECT

    SimProcess sim;
    std::unique_ptr<MainWindow> window;

    QTableWidget *sensorTable() const { return widget<QTableWidget>(*window, "tblSensors"); }
    // Column 2 holds the live value and column 1 the editable name.
    QTableWidgetItem *valueOf(int row) const { return sensorTable()->item(row, 2); }
    // Compares the value cell's text colour with the grey the window gives a sensor that stopped
    // answering.
    bool isGrey(int row) const { return valueOf(row)->foreground().color() == QColor(0x9e, 0x9e, 0x9e); }

    void clickCell(int row, int column)
    {
        QTableWidget *table = sensorTable();
        // Clicks the middle of the cell as drawn, so the table's own selection handling runs as it
        // would for a user.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualItemRect(table->item(row, column)).center());
    }

    QWidget *viewer() const
    {
        // The viewer is found among top-level windows by object name and only once visible; until
        // then the result is null, which the QTRY waits poll.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->objectName() == QStringLiteral("recordingViewer") && top->isVisible())
                return top;
        }
        return nullptr;
    }

    void addSensor(const char *address)
    {
        auto *edit = widget<QLineEdit>(*window, "edtSensorAddress");
        edit->setFocus();
        // Ctrl+A selects what is left in the field, so the typed address replaces it instead of
        // being appended.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, address);
        QTest::keyClick(edit, Qt::Key_Return);
    }

private slots:
    void initTestCase() { appidentity::applyToApplication(); }

    void oneSilentSensorGreysWhileTheOthersGoOn()
    {
        // Starts from no saved settings, so the list read back later holds only what this run
        // added.
        QFile::remove(QSettings().fileName());
        QVERIFY2(sim.start({QStringLiteral("--slaves"), QStringLiteral("1,2,3")}),
                 qPrintable(sim.errorString()));
        window = std::make_unique<MainWindow>();
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        openPort(*window, sim.linkPath());
        widget<QSpinBox>(*window, "spnInterval")->setValue(100);

        // The repeated 2 and the 0 are rejected, so the table keeps three rows and the field keeps
        // the rejected 0.
        for (const char *address : {"1", "2", "3", "2", "0"})
            addSensor(address);
        QCOMPARE(sensorTable()->rowCount(), 3);
        QCOMPARE(widget<QLineEdit>(*window, "edtSensorAddress")->text(), QStringLiteral("0"));
        QCOMPARE(QSettings().value(QStringLiteral("sensors/addresses")).toStringList(),
                 (QStringList{"1", "2", "3"}));
        // The second sensor gets a name, typed into its cell.
        clickCell(1, 1);
        // Selecting the row also puts its address into the slave-address spin box.
        QCOMPARE(widget<QSpinBox>(*window, "spnSlaveAddr")->value(), 2);
        QTest::keyClick(sensorTable(), Qt::Key_F2);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("left"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The editor commits after the key press, on the event loop.
        QTRY_COMPARE(sensorTable()->item(1, 1)->text(), QStringLiteral("left"));

        Sampler *sampler = window->findChild<Sampler *>();
        SampleBuffer::Reader reader = sampler->buffer().newReader();
        QMap<int, int> counts;
        // The lambda holds references to locals; tying the connection to this object, which goes
        // out of scope with them, disconnects it at the end of the test.
        QObject countsAlive;
        connect(&sampler->buffer(), &SampleBuffer::samplesArrived, &countsAlive, [&] {
            for (const Sample &sample : sampler->buffer().takeNew(reader).samples)
                ++counts[sample.slave];
        });
        // The same button starts sampling here and stops it further on; starting logs the CSV
        // path.
        click(*window, "btnCurveStart");
        const QString csvPath = csvPathOf(*window);
        QVERIFY(!csvPath.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(counts.value(1) >= 5 && counts.value(2) >= 5 && counts.value(3) >= 5, 10000);
        for (int row = 0; row < 3; ++row)
            QVERIFY(liveValue.match(valueOf(row)->text()).hasMatch());
        const QtCharts::QChart *chart = window->findChild<ChartView *>()->chart();
        QCOMPARE(chart->series().size(), 3);
        QVERIFY(chart->legend()->isVisible());
        // Series follow table order, so the renamed second sensor names the second series.
        QCOMPARE(chart->series().at(1)->name(), QStringLiteral("left"));

        QVERIFY(sim.send(QStringLiteral("slave 2 silent on")));
        QTRY_VERIFY_WITH_TIMEOUT(isGrey(1), 5000);
        const QString silentValue = valueOf(1)->text();
        const int firstBeforeSilence = counts.value(1);
        const QString first = valueOf(0)->text();
        const QString third = valueOf(2)->text();
        QTRY_VERIFY(valueOf(0)->text() != first && valueOf(2)->text() != third);
        // Eight more samples from slave 1 during the silence should leave rows with an empty
        // second column for the check of at least five below.
        QTRY_VERIFY(counts.value(1) >= firstBeforeSilence + 8);
        QVERIFY(!isGrey(0) && !isGrey(2));
        QCOMPARE(valueOf(1)->text(), silentValue);
        // The live value above the chart is the selected sensor's.
        QVERIFY(widget<QLabel>(*window, "labDistance")->styleSheet().contains(QStringLiteral("9e9e9e")));

        const int firstBeforeReturn = counts.value(1);
        QVERIFY(sim.send(QStringLiteral("slave 2 silent off")));
        // Coming back clears the grey and brings a new value within five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!isGrey(1) && valueOf(1)->text() != silentValue, 5000);
        QTRY_VERIFY(counts.value(1) >= firstBeforeReturn + 8);
        click(*window, "btnCurveStart");
        QVERIFY(sampler->sensors() == (QList<int>{1, 2, 3}));

        const QStringList lines = csvLines(csvPath);
        QVERIFY(lines.size() > 10);
        // One column per sensor in table order; the named sensor's heading uses its name, and the
        // others use their address.
        QCOMPARE(lines.first(), QStringLiteral("时间,从机1 实测距离(m),left 实测距离(m),从机3 实测距离(m)"));
        const QRegularExpression full(QStringLiteral("^[^,]+,\\d+\\.\\d{3},\\d+\\.\\d{3},\\d+\\.\\d{3}$"));
        const QRegularExpression secondEmpty(QStringLiteral("^[^,]+,\\d+\\.\\d{3},,\\d+\\.\\d{3}$"));
        int fullRows = 0;
        int silentRows = 0;
        for (const QString &line : lines.mid(1)) {
            // Every data row keeps four columns, even when a value is missing.
            QCOMPARE(line.count(QLatin1Char(',')), 3);
            fullRows += full.match(line).hasMatch();
            silentRows += secondEmpty.match(line).hasMatch();
        }
        QVERIFY2(fullRows >= 5 && silentRows >= 5, qPrintable(lines.join('\n')));
        // Silent rows come together, between full ones.
        const int firstSilent = lines.indexOf(secondEmpty);
        const int lastSilent = lines.lastIndexOf(secondEmpty);
        // Index 0 is the header, so firstSilent above 1 needs a full row before the silence and
        // lastSilent below the end needs one after it.
        QVERIFY(firstSilent > 1 && lastSilent < lines.size() - 1);

        // The viewer opens the recording as one run per sensor.
        click(*window, "btnViewRecording");
        QTRY_VERIFY(viewer());
        QTRY_COMPARE(viewer()->findChildren<QLabel *>(QStringLiteral("labRunTitle")).size(), 3);
        viewer()->close();

        // The list is remembered; removed all, sampling is the one sensor at the slave address.
        auto again = std::make_unique<MainWindow>();
        // A second window built from the saved settings shows the same three rows and the name.
        QCOMPARE(again->findChild<QTableWidget *>(QStringLiteral("tblSensors"))->rowCount(), 3);
        QCOMPARE(again->findChild<QTableWidget *>(QStringLiteral("tblSensors"))->item(1, 1)->text(),
                 QStringLiteral("left"));
        again.reset();
        for (int i = 0; i < 3; ++i) {
            // Rows move up after each removal, so clicking row 0 three times removes them all.
            clickCell(0, 0);
            click(*window, "btnRemoveSensor");
        }
        QCOMPARE(sensorTable()->rowCount(), 0);
        QCOMPARE(window->findChild<Sampler *>()->sensors(),
                 QList<int>{widget<QSpinBox>(*window, "spnSlaveAddr")->value()});
    }
};

QTEST_MAIN(TestSeveralSensorsWindow)
#include "tst_severalsensorswindow.moc"
