/*
 * Tests cover the two ways console lines reach disk. QuickLog opens a timestamped file in a
 * quick-log folder, writes each line through at once and ends with a footer. writeLogFile saves a
 * whole list of lines in one go. LiveText holds the status message each call leaves for the user.
 * init gives each test a fresh temporary directory. FileSizeLimit caps how large the process may
 * grow a file, so full-disk cases run without a full disk. QuickLog is driven start, writeLine any
 * number of times, then stop.
 */
#include "core/console/logfiles.h"
#include "support/filesizelimit.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

QString fileTooLarge()
{
    // The expected failure text is the system's own description of EFBIG, the error number for a
    // file grown too large, so it matches the locale in use.
    return QString::fromLocal8Bit(std::strerror(EFBIG));
}

// The UTF-8 byte order mark each written file must begin with.
const QByteArray utf8Mark("\xEF\xBB\xBF");
// Both times fall on one day, so file names, header and footer are predictable: startTime gives
// the name part 240513_102201.
const QDateTime startTime(QDate(2024, 5, 13), QTime(10, 22, 1));
const QDateTime stopTime(QDate(2024, 5, 13), QTime(10, 25, 30));

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestLogFiles : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Resetting the pointer drops the previous directory, so no test sees files left by
        // another.
        tmp.reset(new QTemporaryDir);
        QVERIFY(tmp->isValid());
        quickDir = QDir(tmp->path()).filePath(QStringLiteral("logs/quick"));
    }

    void quickLog_data()
    {
        QTest::addColumn<QStringList>("lines");
        // With no lines in between, the file holds just the header and a footer counting 0.
        QTest::newRow("tick and untick") << QStringList();
        QTest::newRow("event and frame lines") << QStringList{
            "[24-05.13-10:22:02.100] 串口已打开", "[24-05.13-10:22:02.300]发→◇01 03 00 00 00 01 84 0A"};
    }
    void quickLog()
    {
        QFETCH(QStringList, lines);
        QuickLog log;
        LiveText message;

        QVERIFY(log.start(quickDir, startTime, &message));
        const QString path = QDir(quickDir).filePath(QStringLiteral("quick_240513_102201.log"));
        QCOMPARE(log.path(), path);
        QCOMPARE(message.text(),
                 QStringLiteral("快速保存已开始，正在逐行写入：") + QDir::toNativeSeparators(path));
        QByteArray expected =
            utf8Mark + QByteArray("# 快速保存开始 2024-05-13 10:22:01（从勾选这一刻开始记录）\n");
        QCOMPARE(contents(path), expected);
        for (const QString &line : lines) {
            QVERIFY(log.writeLine(line, &message));
            expected += line.toUtf8() + '\n';
            // Reading the file after each writeLine proves the line reaches disk at once and is
            // not held until stop.
            QCOMPARE(contents(path), expected); // on disk at once
        }
        QCOMPARE(log.lineCount(), lines.size());
        QVERIFY(log.stop(stopTime, &message));

        QVERIFY(!log.isOpen());
        expected +=
            QStringLiteral("# 快速保存结束 2024-05-13 10:25:30，本次共 %1 行\n").arg(lines.size()).toUtf8();
        QCOMPARE(contents(path), expected);
        QCOMPARE(message.text(), QStringLiteral("快速保存已停止，共 %1 行：%2")
                                     .arg(lines.size())
                                     .arg(QDir::toNativeSeparators(path)));
    }

    void linesAfterStopAreNotWrittenOrCounted()
    {
        QuickLog log;
        LiveText message;
        QVERIFY(log.start(quickDir, startTime, &message));
        QVERIFY(log.writeLine(QStringLiteral("one"), &message));
        QVERIFY(log.stop(stopTime, &message));
        const QByteArray saved = contents(log.path());

        // After stop, writeLine still returns true but writes and counts nothing, and a second
        // stop returns false.
        QVERIFY(log.writeLine(QStringLiteral("two"), &message));

        QCOMPARE(log.lineCount(), 1);
        QCOMPARE(contents(log.path()), saved);
        QVERIFY(!log.stop(stopTime, &message));
    }

    void restartWithinOneSecondKeepsTheFirstFile()
    {
        QuickLog log;
        LiveText message;
        QVERIFY(log.start(quickDir, startTime, &message));
        QVERIFY(log.writeLine(QStringLiteral("first run"), &message));
        // Stopping at the start time makes the restart ask for the same second's name. The first
        // file exists, so the new one gets the _2 suffix and the first stays whole.
        QVERIFY(log.stop(startTime, &message));
        const QString first = log.path();

        QVERIFY(log.start(quickDir, startTime, &message));
        QVERIFY(log.stop(startTime, &message));

        QCOMPARE(log.path(), QDir(quickDir).filePath(QStringLiteral("quick_240513_102201_2.log")));
        QVERIFY(contents(first).contains("\nfirst run\n# 快速保存结束 2024-05-13 10:22:01，本次共 1 行\n"));
        QVERIFY(contents(log.path()).endsWith("本次共 0 行\n"));
    }

    void quickFolderCannotBeCreated()
    {
        // A plain file named logs takes the place of the folder, so the quick-log folder under it
        // can't be created.
        QFile blocker(QDir(tmp->path()).filePath(QStringLiteral("logs")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QuickLog log;
        LiveText message;

        QVERIFY(!log.start(quickDir, startTime, &message));

        QCOMPARE(message.text(), QStringLiteral("无法创建 logs\\quick 目录"));
        QVERIFY(!log.isOpen());
    }

    void manualFileName() { QCOMPARE(manualLogFileName(startTime), QStringLiteral("log_240513_102201.log")); }

    void writeLogFile_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("no lines: mark only") << QStringList() << utf8Mark;
        QTest::newRow("each line ends with a line feed")
            << QStringList{"[24-05.13-10:22:01.123] 串口已关闭", "", "last"}
            << utf8Mark + "[24-05.13-10:22:01.123] 串口已关闭\n\nlast\n";
    }
    void writeLogFile()
    {
        QFETCH(QStringList, lines);
        QFETCH(QByteArray, expected);
        const QString path = QDir(tmp->path()).filePath(QStringLiteral("saved.txt"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // The old content is longer than the "no lines" output, so a save that did not truncate
        // would leave its tail behind.
        old.write("older and longer content that must go\n");
        old.close();

        QString error;
        QVERIFY(::writeLogFile(path, lines, &error));

        QCOMPARE(contents(path), expected);
    }

    void writeLogFileFailsWhereNoFileCanBeMade()
    {
        const QString path = QDir(tmp->path()).filePath(QStringLiteral("missing/folder/log.log"));
        QString error;
        QVERIFY(!::writeLogFile(path, {QStringLiteral("line")}, &error));
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(!error.isEmpty());
    }

    // A full disk: the line that does not fit ends quick saving; the file
    // keeps the header and the whole lines, and the message counts them.
    void quickLogOnAFullDisk()
    {
        QuickLog log;
        LiveText message;
        QVERIFY(log.start(quickDir, startTime, &message));
        const QByteArray header = contents(log.path());
        bool failed = false;
        {
            FileSizeLimit limit(header.size() + 2 * 5 + 3); // "line\n" twice, then 3 bytes
            QVERIFY(limit.isApplied());
            // The loop ends at the first failed write. The file then keeps the header and two
            // whole lines, but not the 3 bytes the cap still allowed.
            for (int i = 0; i < 5 && !failed; ++i)
                failed = !log.writeLine(QStringLiteral("line"), &message);
        }
        QVERIFY(failed);
        QVERIFY(!log.isOpen());
        QCOMPARE(contents(log.path()), header + "line\nline\n");
        QCOMPARE(log.lineCount(), 2);
        QCOMPARE(message.text(), QStringLiteral("快速保存已中止：写入 %1 失败（%2），文件中保留了 2 行")
                                     .arg(QDir::toNativeSeparators(log.path()), fileTooLarge()));
        QVERIFY(!log.stop(stopTime, &message));

        // After the abort, stop has nothing to close, yet a new start works and writes a fresh
        // header.
        QVERIFY(log.start(quickDir, startTime, &message));
        QVERIFY(log.stop(stopTime, &message));
        QVERIFY(contents(log.path()).startsWith(header));
        QVERIFY(contents(log.path()).endsWith("本次共 0 行\n"));
    }

    // A save that does not fit leaves the earlier file as it was, whether the
    // disk fills at the start, within the write buffer or beyond it.
    void writeLogFileOnAFullDisk_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("lineCount");
        QTest::newRow("full before the first byte") << 0 << 100;
        QTest::newRow("full after 81 bytes") << 81 << 100;
        QTest::newRow("full after 81 bytes of a long log") << 81 << 10000;
    }
    void writeLogFileOnAFullDisk()
    {
        QFETCH(int, limit);
        QFETCH(int, lineCount);
        const QString path = QDir(tmp->path()).filePath(QStringLiteral("saved.log"));
        const QByteArray earlier = utf8Mark + QByteArray("earlier\n").repeated(10);
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write(earlier) == earlier.size());
        old.close();
        const QStringList lines = QVector<QString>(lineCount, QStringLiteral("0123456789")).toList();
        QString error;
        {
            // The cap holds only inside this block; the checks after it read files without it.
            FileSizeLimit limited{rlim_t(limit)};
            QVERIFY(limited.isApplied());
            QVERIFY(!::writeLogFile(path, lines, &error));
        }
        QCOMPARE(error, fileTooLarge());
        QCOMPARE(contents(path), earlier);
        // A failed save leaves the earlier contents and no other file in the folder.
        QCOMPARE(QDir(tmp->path()).entryList(QDir::Files), QStringList{"saved.log"});
    }

private:
    std::unique_ptr<QTemporaryDir> tmp;
    QString quickDir;
};

QTEST_APPLESS_MAIN(TestLogFiles)
#include "tst_logfiles.moc"
