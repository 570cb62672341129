/*
 * Tests RecordingLoader, which reads a recording file on another thread and reports through
 * signals: progress ending at 100, then loaded, failed or cancelled, and grew while following a
 * file that is still being written. Each test writes files into the shared temporary folder, calls
 * load(), and waits on a QSignalSpy, whose wait runs the event loop so queued reports from the
 * loader's thread can arrive.
 */
#include "core/recording/recording.h"
#include "core/recording/recordingloader.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Row i is at 10:00:00 plus i × 50 ms with value i % 100; e.g. i = 1234 gives "2024-05-06
// 10:01:01.700,34".
QByteArray rows(int first, int count)
{
    QByteArray bytes;
    for (int i = first; i < first + count; ++i) {
        const int ms = i * 50;
        bytes += QStringLiteral("2024-05-06 %1:%2:%3.%4,%5\n")
                     .arg(10 + ms / 3'600'000)
                     .arg(ms / 60'000 % 60, 2, 10, QLatin1Char('0'))
                     .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
                     .arg(ms % 1000, 3, 10, QLatin1Char('0'))
                     .arg(i % 100)
                     .toLatin1();
    }
    return bytes;
}

void write(const QString &path, const QByteArray &bytes, QIODevice::OpenMode mode = QIODevice::WriteOnly)
{
    QFile file(path);
    QVERIFY(file.open(mode));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class TestRecordingLoader : public QObject
{
    Q_OBJECT
private slots:
    void loadsInTheBackground();
    void reportsWhatItCannotOpen_data();
    void reportsWhatItCannotOpen();
    void cancels();
    void followsAGrowingFile();
    void stopsFollowingAShrunkFile();
    void aNewLoadDropsTheReportsOfTheOneBefore();

private:
    // One temporary folder serves every test of this object and is removed with it, so each test
    // uses its own file names.
    QTemporaryDir dir;
};

void TestRecordingLoader::loadsInTheBackground()
{
    const QString path = dir.filePath(QStringLiteral("day.csv"));
    write(path, "\xEF\xBB\xBF时间,数值\n" + rows(0, 100'000));
    RecordingLoader loader;
    QSignalSpy progress(&loader, &RecordingLoader::progress);
    QSignalSpy loaded(&loader, &RecordingLoader::loaded);
    loader.load(path);
    QVERIFY(loader.isLoading());
    // Up to 20 s for 100 000 rows; the span follows from rows(): 99 999 steps of 50 ms.
    QVERIFY(loaded.wait(20000));
    QCOMPARE(loader.recording().size(), 100'000);
    QCOMPARE(loader.recording().spanMs(), 99'999 * 50);
    QVERIFY(loader.skippedLines().isEmpty());
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last().at(0).toInt(), 100);
}

void TestRecordingLoader::reportsWhatItCannotOpen_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing") << QStringLiteral("missing.csv");
    QTest::newRow("folder") << QStringLiteral("folder.csv");
    QTest::newRow("pipe") << QStringLiteral("pipe.csv");
}

// A FIFO would block a reader until a writer comes; it is refused at once.
void TestRecordingLoader::reportsWhatItCannotOpen()
{
    QFETCH(QString, name);
    const QString path = dir.filePath(name);
    // "folder.csv" becomes a directory and "pipe.csv" a FIFO made with POSIX mkfifo; "missing.csv"
    // is never created.
    if (name == QLatin1String("folder.csv"))
        QVERIFY(QDir().mkpath(path));
    if (name == QLatin1String("pipe.csv"))
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    RecordingLoader loader;
    QSignalSpy failed(&loader, &RecordingLoader::failed);
    loader.load(path);
    QVERIFY(failed.wait(5000));
    QVERIFY(!failed.first().at(0).toString().isEmpty());
    QVERIFY(loader.recording().isEmpty());
}

void TestRecordingLoader::cancels()
{
    const QString path = dir.filePath(QStringLiteral("long.csv"));
    write(path, rows(0, 400'000));
    RecordingLoader loader;
    QSignalSpy cancelled(&loader, &RecordingLoader::cancelled);
    QSignalSpy loaded(&loader, &RecordingLoader::loaded);
    loader.load(path);
    // cancel() right after load() on 400 000 rows must end in cancelled, with no loaded signal and
    // an empty recording.
    loader.cancel();
    QVERIFY(cancelled.wait(5000));
    QVERIFY(loaded.isEmpty());
    QVERIFY(loader.recording().isEmpty());
}

// A run being recorded: rows arrive, the last one possibly half written.
void TestRecordingLoader::followsAGrowingFile()
{
    const QString path = dir.filePath(QStringLiteral("growing.csv"));
    const QByteArray more = rows(10, 5);
    // Header, ten whole rows and the first 10 bytes of row 10, so the tail counts as one torn
    // line.
    write(path, "\xEF\xBB\xBF时间,数值\n" + rows(0, 10) + more.left(10));
    RecordingLoader loader;
    QSignalSpy loaded(&loader, &RecordingLoader::loaded);
    QSignalSpy grew(&loader, &RecordingLoader::grew);
    loader.load(path);
    QVERIFY(loaded.wait(5000));
    QCOMPARE(loader.recording().size(), 10);
    QCOMPARE(loader.skippedLines().byReason[int(SkipReason::TornLast)], 1);

    loader.setFollowing(true);
    // Appending the rest completes row 10 and adds rows 11 to 14; the torn line turns into a
    // sample and row 14 has value 14.
    write(path, more.mid(10), QIODevice::Append);
    QVERIFY(grew.wait(5000));
    QCOMPARE(loader.recording().size(), 15);
    QCOMPARE(loader.recording().valueAt(14), 14.0);
    QVERIFY(loader.skippedLines().isEmpty());
}

void TestRecordingLoader::stopsFollowingAShrunkFile()
{
    const QString path = dir.filePath(QStringLiteral("shrinking.csv"));
    write(path, rows(0, 10));
    RecordingLoader loader;
    QSignalSpy loaded(&loader, &RecordingLoader::loaded);
    QSignalSpy failed(&loader, &RecordingLoader::failed);
    loader.load(path);
    QVERIFY(loaded.wait(5000));
    loader.setFollowing(true);
    // WriteOnly truncates, so the file shrinks from ten rows to two.
    write(path, rows(0, 2));
    // Called directly, so failed must already be emitted on return, following switched off and the
    // ten samples kept.
    loader.readNewBytes();
    QCOMPARE(failed.size(), 1);
    QVERIFY(!loader.isFollowing());
    QCOMPARE(loader.recording().size(), 10);
}

// The first load has ended in its thread, its report still queued, when the
// second begins: only the second file is shown, and only once.
void TestRecordingLoader::aNewLoadDropsTheReportsOfTheOneBefore()
{
    const QString first = dir.filePath(QStringLiteral("first.csv"));
    const QString second = dir.filePath(QStringLiteral("second.csv"));
    write(first, rows(0, 10));
    write(second, rows(0, 3));
    RecordingLoader loader;
    QSignalSpy loaded(&loader, &RecordingLoader::loaded);
    loader.load(first);
    // The first load finishes in its thread while this thread runs no event loop, so its report
    // stays queued.
    QThread::msleep(300);
    loader.load(second);
    QVERIFY(loaded.wait(5000));
    // A short extra wait lets any late report of the first load arrive before counting.
    QTest::qWait(100);
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(loader.recording().size(), 3);
    QVERIFY(!loader.isLoading());
}

QTEST_GUILESS_MAIN(TestRecordingLoader)
#include "tst_recordingloader.moc"
