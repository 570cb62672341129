/*
 * Exercises the parameter backup panel through the main window: exporting values read from a
 * simulated device to JSON or CSV, importing a backup into the table as marked edits that the
 * normal batch write sends, and the refusals for an unread table, values from an earlier device,
 * another product, a FIFO, an unwritable place and a full disk. The helpers find rows by the name
 * in column 0, replace the file dialog with a fixed answer through setPathAsker, and fire menu
 * actions by object name. readAll counts matching success events before it clicks, so a line left
 * by an earlier read cannot pass for the new one.
 */
#include "core/language.h"
#include "gui/params/parambackuppanel.h"
#include "support/fifo.h"
#include "support/filesizelimit.h"
#include "support/simprocess.h"
#include "support/windowdriver.h"

#include <QTemporaryDir>

using namespace windowdriver;

namespace {

QTableWidget *table(const MainWindow &window)
{
    return widget<QTableWidget>(window, "tblParams");
}

// Only a match in column 0, the name column, counts, so a value that happens to equal a name is
// not taken for its row; an unknown name stops the run through qFatal.
int rowOf(const MainWindow &window, const QString &name)
{
    for (QTableWidgetItem *item : table(window)->findItems(name, Qt::MatchExactly)) {
        if (item->column() == 0)
            return item->row();
    }
    qFatal("no row %s", qPrintable(name));
    return -1;
}

// Column 1 holds the value text.
QString valueText(const MainWindow &window, const QString &name)
{
    return table(window)->item(rowOf(window, name), 1)->text();
}

// An edited row shows this pale background; only the name cell's color is compared.
bool isMarked(const MainWindow &window, const QString &name)
{
    return table(window)->item(rowOf(window, name), 0)->background().color() == QColor(255, 244, 214);
}

// The file dialog's part: answers with this path and the filter the user picked.
void answerFileDialog(const MainWindow &window, const QString &path, const QString &filter = {})
{
    // The asker receives the dialog's filters joined by ";;"; with no filter given, the first one
    // is reported as picked, so for "A;;B" the chosen filter is "A" and the export uses the first
    // format offered.
    window.findChild<ParamBackupPanel *>()->setPathAsker(
        [path, filter](QWidget *, pathquestion::Purpose, const QString &, const QString &,
                       const QString &filters, QString *chosen) {
            *chosen = filter.isEmpty() ? filters.section(QStringLiteral(";;"), 0, 0) : filter;
            return path;
        });
}

void trigger(const MainWindow &window, const char *action)
{
    // The action is looked up by its object name, and a missing one fails through QVERIFY.
    QAction *found = window.findChild<QAction *>(QString::fromLatin1(action));
    QVERIFY(found);
    found->trigger();
}

bool readAll(const MainWindow &window)
{
    const QString done = QStringLiteral("参数读取成功（起始 0，36 个）");
    // Counting the existing success events first means only a new one ends the wait, within three
    // seconds.
    const int before = events(window, done).size();
    click(window, "btnReadAll");
    return QTest::qWaitFor([&] { return events(window, done).size() > before; }, 3000);
}

QString lastEvent(const MainWindow &window)
{
    // An empty log gives an empty string rather than calling last() on an empty list.
    const QStringList texts = eventTexts(window);
    return texts.isEmpty() ? QString() : texts.last();
}

} // namespace

// Saving the parameters read from a device and putting a backup back into the
// table as edits, written with the normal batch write.
class TestParamBackupPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { appidentity::applyToApplication(); }
    void init() { QFile::remove(QSettings().fileName()); }

    void backupRestoresAChangedParameterThroughTheBatchWrite()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        QTemporaryDir folder;
        const QString backup = folder.filePath(QStringLiteral("backup.json"));
        MainWindow window;
        openPort(window, sim.linkPath());
        // Export needs values read from the device first.
        QVERIFY(readAll(window));
        // This read value is what the backup holds and what the import must put back.
        const QString delay = valueText(window, QStringLiteral("输出延时"));
        answerFileDialog(window, backup);
        trigger(window, "actExportParams");
        QCOMPARE(lastEvent(window), QStringLiteral("参数已导出：%1").arg(backup));

        // The device's register 24, the output delay, moves 7 away from the backed-up value, so
        // the next read differs from the backup.
        QVERIFY(sim.send(QStringLiteral("set 24 %1").arg(delay.toInt() + 7)));
        QVERIFY(readAll(window));
        QCOMPARE(valueText(window, QStringLiteral("输出延时")), QString::number(delay.toInt() + 7));

        // The import first shows a dialog listing what will stay out, before the table changes.
        trigger(window, "actImportParams");
        auto *dialog = window.findChild<QDialog *>(QStringLiteral("dlgParamImport"));
        QVERIFY(dialog && dialog->isVisible());
        auto *skipped = dialog->findChild<QListWidget *>(QStringLiteral("lstImportSkipped"));
        const auto listed = [skipped](const QString &text) {
            return !skipped->findItems(text, Qt::MatchExactly).isEmpty();
        };
        // The slave address stays out unless its box is ticked, and read-only fields are always
        // listed.
        QVERIFY(listed(QStringLiteral("从机地址（slave_addr）：未勾选从机地址，不导入")));
        QVERIFY(listed(QStringLiteral("实测距离（distance）：只读参数，不能写入")));
        auto *includeBaud = dialog->findChild<QCheckBox *>(QStringLiteral("chkImportBaud"));
        // The click lands near the left edge, where the check box's indicator is, and ticking it
        // takes the baud entry off the skipped list.
        QTest::mouseClick(includeBaud, Qt::LeftButton, {}, QPoint(8, includeBaud->height() / 2));
        QVERIFY(!listed(QStringLiteral("波特率（baud）：未勾选波特率，不导入")));
        QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);

        // Accepting puts the backed-up value into the table as an edit and marks it; the slave
        // address, left unticked, stays unmarked.
        QCOMPARE(valueText(window, QStringLiteral("输出延时")), delay);
        QVERIFY(isMarked(window, QStringLiteral("输出延时")));
        QVERIFY(isMarked(window, QStringLiteral("波特率")));
        QVERIFY(!isMarked(window, QStringLiteral("从机地址")));
        QVERIFY(logHas(window, QStringLiteral("导入时跳过 从机地址（slave_addr）：未勾选从机地址，不导入")));

        // The restored values go out with the ordinary batch write.
        click(window, "btnWriteParam");
        // Exactly one batch may end.
        QTRY_VERIFY_WITH_TIMEOUT(eventTexts(window).filter(QStringLiteral("批量写入结束")).size() == 1, 8000);
        // The baud rate came along: the port reopens at it after the batch.
        QTRY_VERIFY_WITH_TIMEOUT(logHas(window, QStringLiteral("新波特率 115200 通信正常")), 8000);
        // A fresh read shows the device now holds the backed-up value, and the row is no longer
        // marked.
        QVERIFY(readAll(window));
        QCOMPARE(valueText(window, QStringLiteral("输出延时")), delay);
        QVERIFY(!isMarked(window, QStringLiteral("输出延时")));
    }

    // Connected to another device, the table still shows the first one's
    // values: no export of them, and an import into that table says which
    // values are not the connected device's.
    void anotherDevicesValuesAreNeitherExportedNorTakenForThisOnes()
    {
        // Two simulators act as two devices on separate links.
        SimProcess first, second;
        QVERIFY2(first.start(), qPrintable(first.errorString()));
        QVERIFY2(second.start(), qPrintable(second.errorString()));
        QTemporaryDir folder;
        const QString backup = folder.filePath(QStringLiteral("backup.json"));
        MainWindow window;
        openPort(window, first.linkPath());
        QVERIFY(readAll(window));
        answerFileDialog(window, backup);
        trigger(window, "actExportParams");
        QCOMPARE(lastEvent(window), QStringLiteral("参数已导出：%1").arg(backup));
        // The first export is removed, so the refused export below can be checked by the file's
        // absence.
        QVERIFY(QFile::remove(backup));

        click(window, "btnOpen");
        openPort(window, second.linkPath());
        // The table still holds the first device's values, so export is refused.
        trigger(window, "actExportParams");
        QCOMPARE(
            lastEvent(window),
            QStringLiteral("参数表里的值读自之前连接的设备，不是当前设备的；请先点「读取全部参数」再导出"));
        QVERIFY(!QFile::exists(backup));

        QFile file(backup);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A minimal backup for the current product that sets the delay field to 33.
        file.write(R"({"productId":"LMV","time":"2026-01-05T10:00:00+08:00","firmwareVersion":"1",
                      "fields":[{"id":"delay","value":"33"}]})");
        file.close();
        trigger(window, "actImportParams");
        auto *dialog = window.findChild<QDialog *>(QStringLiteral("dlgParamImport"));
        QVERIFY(dialog && dialog->isVisible());
        QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
        // The import is still allowed and fills in the value, but the message warns that the gray
        // values came from the earlier device and that only imported parameters are written.
        QCOMPARE(valueText(window, QStringLiteral("输出延时")), QStringLiteral("33"));
        QCOMPARE(
            lastEvent(window),
            QStringLiteral("注意：表中灰色的值读自之前连接的设备，不是当前设备的值；只有导入的参数会写入"));

        // After the connected device has been read, export works again.
        QVERIFY(readAll(window));
        trigger(window, "actExportParams");
        QCOMPARE(lastEvent(window), QStringLiteral("参数已导出：%1").arg(backup));
    }

    // The filter picked in the file dialog decides the format; a place that
    // cannot be written is reported with the file's name.
    void exportFormatAndFailure()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        QTemporaryDir folder;
        MainWindow window;
        openPort(window, sim.linkPath());
        QVERIFY(readAll(window));

        // The path has no extension; the CSV filter picked below makes the export add ".csv".
        const QString table = folder.filePath(QStringLiteral("table"));
        answerFileDialog(window, table, QStringLiteral("CSV 表格 (*.csv)"));
        trigger(window, "actExportParams");
        QFile csv(table + QStringLiteral(".csv"));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        // The file starts with the UTF-8 byte-order mark and an id column.
        QVERIFY(csv.readLine().startsWith("\xEF\xBB\xBFid,"));

        // A folder that is a file cannot be written, whoever runs the test.
        const QString blocked = csv.fileName() + QStringLiteral("/blocked.json");
        answerFileDialog(window, blocked);
        trigger(window, "actExportParams");
        // The failure message starts with the full path that could not be written.
        QVERIFY2(lastEvent(window).startsWith(QStringLiteral("无法写入 %1").arg(blocked)),
                 qPrintable(lastEvent(window)));
        QVERIFY(!QFile::exists(blocked));
    }

    // An export that does not fit on the disk says so and leaves the earlier
    // backup as it was; it is never reported as done.
    void exportOnAFullDiskKeepsTheEarlierBackup()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        QTemporaryDir folder;
        const QString backup = folder.filePath(QStringLiteral("backup.json"));
        // An earlier backup with known bytes, to compare against after the failed export.
        const QByteArray earlier = R"({"productId": "LMV", "fields": []})";
        QFile file(backup);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(earlier) == earlier.size());
        file.close();
        MainWindow window;
        openPort(window, sim.linkPath());
        QVERIFY(readAll(window));
        answerFileDialog(window, backup);
        {
            // The limit is held only inside this block, so the export alone runs under it, and
            // isApplied makes sure the test does not run without it.
            FileSizeLimit full(512);
            QVERIFY(full.isApplied());
            trigger(window, "actExportParams");
        }
        QVERIFY2(lastEvent(window).startsWith(QStringLiteral("无法写入 %1：").arg(backup)),
                 qPrintable(lastEvent(window)));
        // No success event at all, not merely a failure logged after one.
        QVERIFY(eventsStartingWith(window, QStringLiteral("参数已导出")).isEmpty());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The earlier backup is unchanged, byte for byte.
        QCOMPARE(file.readAll(), earlier);
        // Only the backup is in the folder: no partial or temporary file is left beside it.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"backup.json"});
    }

    // A FIFO named like a backup is refused at once instead of waiting for a writer.
    void importOfAFifoIsRefused()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("x.json"));
        // A named pipe where a backup would be; opening it to read would wait for a writer.
        Fifo fifo(path);
        QVERIFY(fifo.isMade());
        MainWindow window;
        answerFileDialog(window, path);
        trigger(window, "actImportParams");
        // The refusal comes before any dialog and names the path.
        QCOMPARE(lastEvent(window),
                 QStringLiteral("无法打开 %1：不是普通文件（可能是管道、设备或文件夹）").arg(path));
        QVERIFY(!window.findChild<QDialog *>(QStringLiteral("dlgParamImport")));
    }

    // The messages follow the interface language; the suggested file name and
    // the CSV header do not.
    void anExportInEnglishKeepsTheFileFormat()
    {
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        QTemporaryDir folder;
        MainWindow window;
        openPort(window, sim.linkPath());
        QVERIFY(readAll(window));

        const QString table = folder.filePath(QStringLiteral("table"));
        QString suggested;
        // This asker also keeps the suggested file name, to check later that it was not
        // translated.
        window.findChild<ParamBackupPanel *>()->setPathAsker(
            [&suggested, table](QWidget *, pathquestion::Purpose, const QString &, const QString &suggestion,
                                const QString &filters, QString *chosen) {
                suggested = suggestion;
                *chosen = filters.section(QStringLiteral(";;"), 1, 1); // the CSV table
                return table;
            });
        // Only the export runs in English; Chinese is restored right after, so the checks below
        // and later tests start from it.
        QVERIFY(language::apply(UiLanguage::English));
        trigger(window, "actExportParams");
        language::apply(UiLanguage::Chinese);
        // The suggested name keeps its Chinese wording after the product id.
        QVERIFY2(QFileInfo(suggested).fileName().startsWith(QStringLiteral("LMV-参数-")),
                 qPrintable(suggested));
        QFile csv(table + QStringLiteral(".csv"));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        // The CSV header stays in Chinese after the byte-order mark.
        QCOMPARE(csv.readLine(),
                 QByteArray("\xEF\xBB\xBF") + QStringLiteral("id,参数,寄存器值,数值,单位\n").toUtf8());
        // Only the log message follows the interface language.
        QCOMPARE(lastEvent(window), QStringLiteral("Parameters exported: %1").arg(csv.fileName()));
    }

    // In English the list of what stays out names the parameters in English.
    void theImportDialogSpeaksEnglish()
    {
        QTemporaryDir folder;
        const QString backup = folder.filePath(QStringLiteral("backup.json"));
        QFile file(backup);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One field is the slave address and one is read-only, so both land in the skipped list.
        file.write(R"({"productId":"LMV","time":"2026-01-05T10:00:00+08:00","firmwareVersion":"1",
                      "fields":[{"id":"slave_addr","value":"3"},{"id":"distance","value":"1"}]})");
        file.close();
        MainWindow window;
        answerFileDialog(window, backup);
        QVERIFY(language::apply(UiLanguage::English));
        trigger(window, "actImportParams");
        language::apply(UiLanguage::Chinese);
        auto *dialog = window.findChild<QDialog *>(QStringLiteral("dlgParamImport"));
        QVERIFY(dialog && dialog->isVisible());
        QStringList skipped;
        // An empty search text with MatchContains matches every item, so this collects the whole
        // list in order.
        for (QListWidgetItem *item : dialog->findChild<QListWidget *>(QStringLiteral("lstImportSkipped"))
                                         ->findItems({}, Qt::MatchContains))
            skipped << item->text();
        QCOMPARE(skipped, (QStringList{"Slave addr. (slave_addr): Slave address box unchecked",
                                       "Distance (distance): Read-only parameter, cannot be written"}));
        // Rejecting the dialog imports nothing.
        dialog->reject();
    }

    // Each row gives an action, the file the dialog answers with, and the exact last log line
    // expected.
    void refusals_data()
    {
        QTest::addColumn<QByteArray>("action");
        QTest::addColumn<QByteArray>("fileContent");
        QTest::addColumn<QString>("message");
        // An empty file is written, but the export never reads it; it is refused because nothing
        // was read from a device.
        QTest::newRow("export before any read")
            << QByteArray("actExportParams") << QByteArray()
            << QStringLiteral("还没有从设备读到参数，请先点「读取全部参数」再导出");
        // A file for another product id is refused before the import dialog opens.
        QTest::newRow("another product")
            << QByteArray("actImportParams") << QByteArray(R"({"productId": "LMX", "fields": []})")
            << QStringLiteral("参数文件属于产品 LMX，当前产品是 LMV，不能导入");
    }

    void refusals()
    {
        QFETCH(QByteArray, action);
        QFETCH(QByteArray, fileContent);
        QFETCH(QString, message);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("other.json"));
        QFile file(path);
        // The written byte count must match the content size, 0 for the empty row.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(fileContent) == fileContent.size());
        file.close();
        MainWindow window;
        answerFileDialog(window, path);
        trigger(window, action.constData());
        QCOMPARE(lastEvent(window), message);
        QVERIFY(!window.findChild<QDialog *>(QStringLiteral("dlgParamImport")));
    }
};

QTEST_MAIN(TestParamBackupPanel)
#include "tst_parambackuppanel.moc"
