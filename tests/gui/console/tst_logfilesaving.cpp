/*
 * Tests how a MainWindow saves its log to files: quick saving while chkQuickLog is ticked, the
 * manual save from the File menu, and opening the logs folder. Helpers find the logs folder beside
 * the executable and its per-user fallback under AppDataLocation. BoxReader reads and accepts the
 * message box that the next action raises. SaveDialogStandIn is handed to
 * LogFilesPanel::setSavePathChooser and answers with a set path instead of a dialog. FileSizeLimit
 * caps the file size so that writes fail with EFBIG. init deletes the settings file and both logs
 * locations and makes a new temporary directory, so every test starts without any logs folder.
 */
#include "gui/console/logfilespanel.h"
#include "gui/lineview.h"
#include "support/filesizelimit.h"
#include "support/windowdriver.h"

#include <cerrno>
#include <cstring>
#include <memory>

using namespace windowdriver;

namespace {

// UTF-8 byte order mark. Every saved file the tests read must start with these three bytes, and
// byte offsets into a file are counted past them.
const QByteArray utf8Mark("\xEF\xBB\xBF");

// An empty sub gives the logs folder itself; "quick" gives <appdir>/logs/quick.
QString logsDir(const QString &sub = QString())
{
    const QString logs = QCoreApplication::applicationDirPath() + QStringLiteral("/logs");
    return sub.isEmpty() ? logs : logs + QLatin1Char('/') + sub;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty array, so a missing file simply compares
    // unequal.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every line gets a trailing feed, the last one too: {"a","b"} gives "a\nb\n", which is the layout
// the saved files must have.
QByteArray linesWithFeeds(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toUtf8() + '\n';
    return bytes;
}

QAction *menuAction(const MainWindow &window, const QString &text)
{
    for (QAction *action : window.findChildren<QAction *>()) {
        if (action->text() == text)
            return action;
    }
    // qFatal ends the process, so a misspelled menu text stops the run instead of handing back a
    // null action.
    qFatal("no action %s", qPrintable(text));
    return nullptr;
}

LogFilesPanel *logFiles(const MainWindow &window)
{
    return window.findChild<LogFilesPanel *>();
}

// The message box the next action raises, read and closed as soon as it shows.
struct BoxReader
{
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool seen = false;

    void arm()
    {
        // The zero-delay timer only fires once an event loop runs, which is the message box's own
        // modal loop, so arm must be called before the action that raises the box. If the active
        // modal widget is not a QMessageBox at that moment, nothing is recorded and seen stays
        // false. The lambda captures this, so the reader must stay alive until the timer fires.
        QTimer::singleShot(0, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                title = box->windowTitle();
                text = box->text();
                icon = box->icon();
                seen = true;
                // Accepting the box ends its modal loop so that the triggered action can return.
                box->accept();
            }
        });
    }
};

// Stands in for the save dialog: remembers what it was asked and answers with a set path.
struct SaveDialogStandIn
{
    QString answer;
    QString caption;
    QString proposedPath;
    QString filters;
    int asked = 0;

    LogFilesPanel::SavePathChooser chooser()
    {
        // Captures this, so the chooser must not outlive the struct. Each call records its
        // arguments and counts in asked. An empty answer is what the "dialog cancelled" row relies
        // on.
        return [this](const QString &c, const QString &proposed, const QString &f) {
            caption = c;
            proposedPath = proposed;
            filters = f;
            ++asked;
            return answer;
        };
    }
};

QString userLogsDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/logs");
}

// Both places for "logs" made impossible, beside the program and in the
// per-user data folder: a file of that name is in the way.
void blockLogsFolders()
{
    // Opening a QFile for writing leaves an empty file where the folder belongs, so making "logs"
    // there fails. The parent is created first because the per-user data folder may not exist yet.
    for (const QString &path : {logsDir(), userLogsDir()}) {
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile blocker(path);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
}

void removeLogsFolders()
{
    for (const QString &path : {logsDir(), userLogsDir()}) {
        // Removes whichever is there: a blocking file or a real folder.
        QFile::remove(path);
        QDir(path).removeRecursively();
    }
}

// Matched against one line with its feed put back, so the pattern ends in exactly one '\n'.
const QRegularExpression quickHeader(
    QStringLiteral("^# 快速保存开始 \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d（从勾选这一刻开始记录）\n$"));

QString quickFooterPattern(int lines)
{
    // %1 is the expected line count: 2 gives "本次共 2 行".
    return QStringLiteral("^# 快速保存结束 \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d，本次共 %1 行\n$")
        .arg(lines);
}

} // namespace

// Log files as the user keeps them: quick saving while the box is ticked, the
// manual save from the File menu, and opening the logs folder.
class TestLogFileSaving : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { appidentity::applyToApplication(); }
    void init()
    {
        // Removing the settings file keeps remembered choices from carrying over from earlier
        // tests.
        QFile::remove(QSettings().fileName());
        removeLogsFolders();
        // reset deletes the previous test's temporary directory along with its contents.
        tmp.reset(new QTemporaryDir);
        QVERIFY(tmp->isValid());
    }

    void quickLogHoldsEveryLineFromTickToUntick_data()
    {
        QTest::addColumn<int>("events");
        QTest::addColumn<int>("frames");
        QTest::newRow("tick and untick at once") << 0 << 0;
        // One row ticks and unticks with nothing in between; the other adds two event lines and
        // one frame line.
        QTest::newRow("event and frame lines") << 2 << 1;
    }
    void quickLogHoldsEveryLineFromTickToUntick()
    {
        QFETCH(int, events);
        QFETCH(int, frames);
        MainWindow window;
        auto *hint = widget<QLabel>(window, "labParamHint");
        // Lines the window logged at construction come before the tick, so only lines after this
        // count are expected in the file.
        const int linesBefore = window.logLines().size();

        click(window, "chkQuickLog");
        // Ticking must create exactly one file, named quick_ followed by two six-digit groups.
        const QStringList files = QDir(logsDir("quick")).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY2(
            QRegularExpression(QStringLiteral("^quick_\\d{6}_\\d{6}\\.log$")).match(files.first()).hasMatch(),
            qPrintable(files.first()));
        const QString path = logsDir("quick") + QLatin1Char('/') + files.first();
        QCOMPARE(hint->text(),
                 QStringLiteral("快速保存已开始，正在逐行写入：") + QDir::toNativeSeparators(path));

        for (int i = 0; i < events; ++i)
            click(window, "btnReadAll"); // port closed: an event line that the frame view never shows
        for (int i = 0; i < frames; ++i)
            window.logFrame(true, QByteArray::fromHex("010300000001840A"));
        click(window, "chkQuickLog");

        const QStringList written = window.logLines().mid(linesBefore);
        QCOMPARE(written.size(), events + frames);
        QCOMPARE(hint->text(), QStringLiteral("快速保存已停止，共 %1 行：%2")
                                   .arg(written.size())
                                   .arg(QDir::toNativeSeparators(path)));
        const QByteArray saved = contents(path);
        QVERIFY(saved.startsWith(utf8Mark));
        const QList<QByteArray> parts = saved.mid(utf8Mark.size()).split('\n');
        // With 3 written lines, splitting on '\n' gives header, 3 lines, footer and an empty tail
        // after the final feed: 3 + 3 = 6 parts.
        QCOMPARE(parts.size(), written.size() + 3); // header, lines, footer, nothing after the last feed
        QVERIFY2(quickHeader.match(QString::fromUtf8(parts.first() + '\n')).hasMatch(),
                 parts.first().constData());
        // Offset is BOM size + header length + 1 for its feed; the bytes from there must be the
        // logged lines in order.
        QCOMPARE(saved.mid(utf8Mark.size() + parts.first().size() + 1, linesWithFeeds(written).size()),
                 linesWithFeeds(written));
        // The footer is the second-to-last part, because the last part is the empty tail.
        const QString footer = QString::fromUtf8(parts.at(parts.size() - 2) + '\n');
        QVERIFY2(QRegularExpression(quickFooterPattern(written.size())).match(footer).hasMatch(),
                 qPrintable(footer));
        QVERIFY(parts.last().isEmpty());
    }

    void destroyingTheWindowWhileSavingWritesTheFooter()
    {
        // Held in a unique_ptr so the window can be destroyed while quick saving is still ticked.
        auto window = std::make_unique<MainWindow>();
        click(*window, "chkQuickLog");
        window->appendLog(QStringLiteral("最后一行"));
        const QString path =
            logsDir("quick") + QLatin1Char('/') + QDir(logsDir("quick")).entryList(QDir::Files).value(0);

        window.reset();

        const QStringList lines = QString::fromUtf8(contents(path)).split(QLatin1Char('\n'));
        // Header, the one line, footer and the empty tail after the final feed; the BOM sits at
        // the front of the first part.
        QCOMPARE(lines.size(), 4);
        QVERIFY(lines.at(1).endsWith(QStringLiteral("] 最后一行")));
        QVERIFY2(QRegularExpression(quickFooterPattern(1)).match(lines.at(2) + '\n').hasMatch(),
                 qPrintable(lines.at(2)));
    }

    void quickLogWithoutItsFolderUnticksTheBox()
    {
        // Both locations are blocked, so there is no fallback folder left.
        blockLogsFolders();
        MainWindow window;

        click(window, "chkQuickLog");

        QCOMPARE(widget<QLabel>(window, "labParamHint")->text(), QStringLiteral("无法创建 logs\\quick 目录"));
        QVERIFY(!widget<QCheckBox>(window, "chkQuickLog")->isChecked());
    }

    // The disk fills while quick saving: the box unticks, and the hint, the
    // status line and the events view say which file stopped with how many lines.
    void quickLogOnAFullDiskStopsAndSaysSo()
    {
        MainWindow window;
        click(window, "chkQuickLog");
        window.appendLog(QStringLiteral("第一行"));
        const QString path =
            logsDir("quick") + QLatin1Char('/') + QDir(logsDir("quick")).entryList(QDir::Files).value(0);
        {
            // Capping the size at what the file holds now makes the next line's write fail with
            // EFBIG. The limit ends with this scope, before the following append.
            FileSizeLimit limit(QFileInfo(path).size());
            QVERIFY(limit.isApplied());
            window.appendLog(QStringLiteral("放不下的一行"));
        }
        // Comes after the box has unticked; the file check below shows it was never written.
        window.appendLog(QStringLiteral("之后的一行"));

        const QString expected =
            QStringLiteral("快速保存已中止：写入 %1 失败（%2），文件中保留了 1 行")
                .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(EFBIG)));
        QVERIFY(!widget<QCheckBox>(window, "chkQuickLog")->isChecked());
        QCOMPARE(widget<QLabel>(window, "labParamHint")->text(), expected);
        QCOMPARE(widget<QLabel>(window, "labStatus")->text(), expected);
        QCOMPARE(widget<QLabel>(window, "labStatus")->styleSheet(), QStringLiteral("color:#b42318;"));
        const auto *events = widget<LineView>(window, "txtEvents");
        // The failure report is expected one line above the last line of the events view.
        const int report = events->lineCount() - 2;
        QVERIFY2(events->lineText(report).endsWith(QStringLiteral("] ") + expected),
                 qPrintable(events->lineText(report)));
        QCOMPARE(events->lineColour(report), QColor(0xb4, 0x23, 0x18));

        const QStringList saved = QString::fromUtf8(contents(path)).split(QLatin1Char('\n'));
        QCOMPARE(saved.size(), 3); // header, the first line, nothing torn after the last feed
        QVERIFY(saved.at(1).endsWith(QStringLiteral("] 第一行")));
        QVERIFY(saved.at(2).isEmpty());
    }

    // Where the files go is said once at start and shown in the about box.
    void logsFolderIsNamed()
    {
        MainWindow window;
        const QString folder = QDir::toNativeSeparators(logsDir());
        QVERIFY(logHas(window, QStringLiteral("CSV 记录和日志文件保存在：%1").arg(folder)));
        QScopedPointer<QMessageBox> box(window.createAboutBox());
        QVERIFY(box->text().contains(QStringLiteral("日志目录：%1").arg(folder)));
    }

    // Beside the program there is no room for "logs": quick saving goes to
    // the per-user data folder, and the hint names the file there.
    void quickLogFallsBackToTheUserDataFolder()
    {
        // Only the folder beside the program is blocked; the per-user folder stays free.
        QFile blocker(logsDir());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        MainWindow window;
        click(window, "chkQuickLog");

        QVERIFY(widget<QCheckBox>(window, "chkQuickLog")->isChecked());
        const QStringList files = QDir(userLogsDir() + "/quick").entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QCOMPARE(widget<QLabel>(window, "labParamHint")->text(),
                 QStringLiteral("快速保存已开始，正在逐行写入：%1")
                     .arg(QDir::toNativeSeparators(userLogsDir() + "/quick/" + files.first())));
    }

    void manualSaveKeepsLinesClearedFromTheView()
    {
        MainWindow window;
        // Three frames are logged and then cleared from the view. The manual save must still write
        // every line in logLines.
        for (int i = 0; i < 3; ++i)
            window.logFrame(false, QByteArray::fromHex("0103020001"));
        showTab(window, "tabDebug");
        click(window, "btnClearLog");
        QVERIFY(widget<QPlainTextEdit>(window, "txtLog")->toPlainText().isEmpty());
        SaveDialogStandIn dialog;
        dialog.answer = QDir(tmp->path()).filePath(QStringLiteral("saved.txt"));
        logFiles(window)->setSavePathChooser(dialog.chooser());
        BoxReader box;

        box.arm();
        menuAction(window, QStringLiteral("手动保存日志…"))->trigger();

        QCOMPARE(dialog.caption, QStringLiteral("手动保存日志"));
        QCOMPARE(QFileInfo(dialog.proposedPath).absolutePath(), logsDir("manual"));
        QVERIFY2(QRegularExpression(QStringLiteral("^log_\\d{6}_\\d{6}\\.log$"))
                     .match(QFileInfo(dialog.proposedPath).fileName())
                     .hasMatch(),
                 qPrintable(dialog.proposedPath));
        QCOMPARE(dialog.filters, QStringLiteral("日志文件 (*.log);;文本文件 (*.txt)"));
        QVERIFY(QFileInfo(logsDir("manual")).isDir());
        QCOMPARE(contents(dialog.answer), utf8Mark + linesWithFeeds(window.logLines()));
        // More than 3 because the window logs its own lines besides the frames.
        QVERIFY(window.logLines().size() > 3);
        QVERIFY(box.seen);
        QCOMPARE(box.title, QStringLiteral("保存日志"));
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.text, QStringLiteral("已保存 %1 行到：\n%2")
                               .arg(window.logLines().size())
                               .arg(QDir::toNativeSeparators(dialog.answer)));
    }

    void manualSaveThatWritesNothing_data()
    {
        QTest::addColumn<bool>("logsBlocked");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("dialogsAsked");
        QTest::addColumn<QString>("boxText");
        QTest::newRow("dialog cancelled") << false << "" << 1 << "";
        // The folder "missing/folder" does not exist under the temporary directory, so opening
        // fails; %1 becomes the full answer path.
        QTest::newRow("file cannot be opened") << false << "missing/folder/log.log" << 1 << "写入失败：%1";
        QTest::newRow("manual folder cannot be made")
            << true << "never asked.log" << 0 << "无法创建 logs\\manual 目录";
    }
    void manualSaveThatWritesNothing()
    {
        QFETCH(bool, logsBlocked);
        QFETCH(QString, answer);
        QFETCH(int, dialogsAsked);
        QFETCH(QString, boxText);
        if (logsBlocked)
            blockLogsFolders();
        MainWindow window;
        SaveDialogStandIn dialog;
        if (!answer.isEmpty())
            dialog.answer = QDir(tmp->path()).filePath(answer);
        logFiles(window)->setSavePathChooser(dialog.chooser());
        BoxReader box;

        box.arm();
        menuAction(window, QStringLiteral("手动保存日志…"))->trigger();
        // When no box appeared, the armed timer is still pending; processing events runs it now,
        // so seen is final before it is compared.
        QCoreApplication::processEvents();

        QCOMPARE(dialog.asked, dialogsAsked);
        QCOMPARE(box.seen, !boxText.isEmpty());
        if (box.seen) {
            QCOMPARE(box.title, QStringLiteral("保存日志"));
            QCOMPARE(box.icon, QMessageBox::Warning);
            const QString expected =
                boxText.contains(QLatin1String("%1")) ? boxText.arg(dialog.answer) : boxText;
            // Compared with startsWith, so whatever follows the expected text is not checked.
            QVERIFY2(box.text.startsWith(expected), qPrintable(box.text));
        }
        QVERIFY(!QFileInfo::exists(dialog.answer));
    }

    // A save that fails says why; a file already there keeps what it held, and
    // the box says so. A name taken by a folder (which even root cannot write
    // as a file) stands for a read-only file.
    void manualSaveThatFailsKeepsTheEarlierFile_data()
    {
        QTest::addColumn<bool>("nameTaken");
        QTest::addColumn<bool>("earlierFile");
        QTest::newRow("name taken by a folder") << true << false;
        QTest::newRow("disk full, no earlier file") << false << false;
        QTest::newRow("disk full over an earlier save") << false << true;
    }
    void manualSaveThatFailsKeepsTheEarlierFile()
    {
        QFETCH(bool, nameTaken);
        QFETCH(bool, earlierFile);
        MainWindow window;
        SaveDialogStandIn dialog;
        dialog.answer = QDir(tmp->path()).filePath(QStringLiteral("taken.log"));
        // Creating inside as a folder makes taken.log itself a directory.
        const QString inside = dialog.answer + QStringLiteral("/inside");
        const QByteArray earlier = utf8Mark + QByteArray("[24-05.13-10:22:01.123] earlier\n").repeated(10);
        if (nameTaken)
            QVERIFY(QDir().mkpath(inside));
        if (earlierFile) {
            QFile file(dialog.answer);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(earlier) == earlier.size());
        }
        logFiles(window)->setSavePathChooser(dialog.chooser());
        BoxReader box;

        box.arm();
        {
            // RLIM_INFINITY lifts the cap in the folder row. Otherwise the cap equals the BOM
            // size, so writing any bytes past the BOM fails with EFBIG.
            FileSizeLimit limit(nameTaken ? RLIM_INFINITY : rlim_t(utf8Mark.size()));
            QVERIFY(limit.isApplied());
            menuAction(window, QStringLiteral("手动保存日志…"))->trigger();
        }
        QCoreApplication::processEvents();

        QVERIFY(box.seen);
        QCOMPARE(box.icon, QMessageBox::Warning);
        const QString head = QStringLiteral("写入失败：%1\n").arg(dialog.answer);
        QVERIFY2(box.text.startsWith(head), qPrintable(box.text));
        if (!nameTaken) {
            const QString tooLarge = QString::fromLocal8Bit(std::strerror(EFBIG));
            // In the disk-full rows the whole text is fixed, and the suffix appears only when an
            // earlier file existed.
            QCOMPARE(box.text,
                     head + (earlierFile ? tooLarge + QStringLiteral("；原有文件保持不变") : tooLarge));
        }
        // The failure must also show up in the events view.
        QVERIFY(!eventTexts(window).filter(QStringLiteral("写入失败：")).isEmpty());
        if (nameTaken)
            QVERIFY(QFileInfo(inside).isDir());
        else if (earlierFile)
            QCOMPARE(contents(dialog.answer), earlier);
        else
            QVERIFY(!QFileInfo::exists(dialog.answer));
        // One entry (the folder or the earlier file), or none; nothing else may be left in the
        // directory after the failed save.
        QCOMPARE(QDir(tmp->path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).size(),
                 nameTaken || earlierFile ? 1 : 0);
    }

    void openLogDirCreatesTheFolderAndOpensIt()
    {
        MainWindow window;
        QList<QUrl> opened;
        // The opener only collects the URLs it is given, so nothing is actually opened.
        logFiles(window)->setFolderOpener([&opened](const QUrl &folder) { opened << folder; });

        menuAction(window, QStringLiteral("打开日志目录"))->trigger();

        // Exactly one call, with the URL of the logs folder beside the program.
        QCOMPARE(opened, QList<QUrl>({QUrl::fromLocalFile(logsDir())}));
        QVERIFY(QFileInfo(logsDir()).isDir());
    }

    void cleanupTestCase() { removeLogsFolders(); }

private:
    // Owned here and replaced in every init.
    std::unique_ptr<QTemporaryDir> tmp;
};

QTEST_MAIN(TestLogFileSaving)
#include "tst_logfilesaving.moc"
