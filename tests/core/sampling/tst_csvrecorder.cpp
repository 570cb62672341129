/*
 * Exercises CsvRecorder, which writes samples to a CSV file in a logs folder, and LineFile's
 * handling of a file size limit. A recording runs start, then appendRow or appendSample, then
 * stop. Tests check the bytes on disk, the path, rowCount and the messages left in message. Rows
 * are buffered and reach the disk by count or by time. A failed write ends the recording while
 * keeping only whole rows, which FileSizeLimit provokes by capping the file size.
 */
#include "core/linefile.h"
#include "core/sampling/csvrecorder.h"
#include "support/filesizelimit.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString fileTooLarge()
{
    // This is the system's text for EFBIG, the error a write past the file size limit fails with;
    // the abort message is expected to quote it.
    return QString::fromLocal8Bit(std::strerror(EFBIG));
}

// Expected at the very start of every recorded file, before the header.
const QByteArray utf8Mark("\xEF\xBB\xBF");
// Its date and time give the stamp in each expected file name, and its epoch milliseconds are the
// time base of the rows.
const QDateTime startTime(QDate(2024, 5, 6), QTime(14, 3, 7));

FieldSpec distanceField()
{
    // A two-word field scaled by 0.001 with 3 decimals, so raw 1234 is written as 1.234; tests
    // change only its unit.
    FieldSpec field;
    field.id = QStringLiteral("distance");
    field.name = QStringLiteral("实测距离");
    field.address = 0x1E;
    field.words = 2;
    field.scale = 0.001;
    field.decimals = 3;
    field.displayUnit = QStringLiteral("m");
    return field;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Data lines that have reached the disk (the header is not counted).
int rowsOnDisk(const QString &path)
{
    // A missing or empty file yields −1, since there is not even a header line.
    return contents(path).count('\n') - 1;
}

} // namespace

// Lets QList<SensorColumn> serve as a column of test data.
Q_DECLARE_METATYPE(SensorColumn)

class TestCsvRecorder : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // init runs before each test slot, so every test starts in an empty temporary directory.
        // logsDir names a folder inside it that is not created here, so start has to create it.
        tmp.reset(new QTemporaryDir);
        QVERIFY(tmp->isValid());
        logsDir = QDir(tmp->path()).filePath(QStringLiteral("logs"));
    }

    void recording_data()
    {
        QTest::addColumn<bool>("hasField");
        QTest::addColumn<QString>("displayUnit");
        QTest::addColumn<QList<quint32>>("raws");
        QTest::addColumn<QByteArray>("body");
        // 4294967286 stays unsigned: at scale 0.001 it is written as 4294967.286, not as a
        // negative value.
        QTest::newRow("built-in distance") << true << "m" << QList<quint32>{1234, 4294967286u}
                                           << QByteArray("时间,实测距离(m)\n"
                                                         "2024-05-06 14:03:07.125,1.234\n"
                                                         "2024-05-06 14:03:07.325,4294967.286\n");
        // With an empty unit the header shows the field name without parentheses.
        QTest::newRow("empty unit: name alone")
            << true << "" << QList<quint32>{5}
            << QByteArray("时间,实测距离\n2024-05-06 14:03:07.125,0.005\n");
        // Without a field the column gets a generic heading and the raw value is written unscaled.
        QTest::newRow("no plot field: raw unsigned")
            << false << "" << QList<quint32>{4294967295u}
            << QByteArray("时间,数值\n2024-05-06 14:03:07.125,4294967295\n");
        QTest::newRow("no rows") << false << "" << QList<quint32>() << QByteArray("时间,数值\n");
    }
    void recording()
    {
        QFETCH(bool, hasField);
        QFETCH(QString, displayUnit);
        QFETCH(QList<quint32>, raws);
        QFETCH(QByteArray, body);
        FieldSpec field = distanceField();
        field.displayUnit = displayUnit;
        CsvRecorder recorder;
        QString message;

        QVERIFY(
            recorder.start(logsDir, QStringLiteral("LMV"), hasField ? &field : nullptr, startTime, &message));
        // The expected name is the lower-cased product id, then _distance_, then the start time's
        // stamp.
        const QString path = QDir(logsDir).filePath(QStringLiteral("lmv_distance_20240506_140307.csv"));
        QCOMPARE(recorder.path(), path);
        QCOMPARE(message, QStringLiteral("开始记录 CSV：") + QDir::toNativeSeparators(path));
        QVERIFY(recorder.isOpen());
        // Row times start at .125 and step 200 ms, matching the expected body.
        QTime stamp(14, 3, 7, 125);
        for (quint32 raw : raws) {
            QVERIFY(recorder.appendRow(QDateTime(startTime.date(), stamp).toString("yyyy-MM-dd HH:mm:ss.zzz"),
                                       raw, startTime.toMSecsSinceEpoch(), &message));
            stamp = stamp.addMSecs(200);
        }
        QVERIFY(recorder.stop(&message));
        // After stop, rowCount includes every appended row.
        QCOMPARE(recorder.rowCount(), raws.size());

        QVERIFY(!recorder.isOpen());
        QCOMPARE(contents(path), utf8Mark + body);
        QCOMPARE(message, QStringLiteral("CSV 已保存（%1 行数据）：%2")
                              .arg(raws.size())
                              .arg(QDir::toNativeSeparators(path)));
    }

    // Each string one poll round: its samples as "slave:raw" in the order they
    // arrive, 100 ms apart; a round's row takes its first sample's time.
    void severalSensors_data()
    {
        QTest::addColumn<QList<SensorColumn>>("sensors");
        QTest::addColumn<QStringList>("rounds");
        QTest::addColumn<QByteArray>("body");
        // Slaves 1 and 3 have no name and get a default label carrying their slave number, while
        // slave 2 is labelled by its name.
        const QList<SensorColumn> three{{1, QString()}, {2, QStringLiteral("左侧")}, {3, QString()}};
        const QByteArray header("时间,从机1 实测距离(m),左侧 实测距离(m),从机3 实测距离(m)\n");
        // Times run on across rounds at 100 ms per sample. Round 2 starts with the fourth sample,
        // so its row is stamped .300.
        QTest::newRow("full rounds") << three << QStringList{"1:1 2:2 3:3", "1:4 2:5 3:6"}
                                     << header + "2024-05-06 14:03:07.000,0.001,0.002,0.003\n"
                                                 "2024-05-06 14:03:07.300,0.004,0.005,0.006\n";
        // Sample times are 0, 100, 200, 300 and 400 ms. Each row takes the time of its round's
        // first sample, and slave 2 fills only the third row.
        QTest::newRow("a silent sensor leaves its cells empty")
            << three << QStringList{"1:1 3:3", "1:4 3:6", "2:7"}
            << header + "2024-05-06 14:03:07.000,0.001,,0.003\n"
                        "2024-05-06 14:03:07.200,0.004,,0.006\n"
                        "2024-05-06 14:03:07.400,,0.007,\n";
        // A lost sensor is asked after the others of its round.
        QTest::newRow("a lost sensor answering last")
            << three << QStringList{"1:1 3:3 2:2", "1:4 3:6"}
            << header + "2024-05-06 14:03:07.000,0.001,0.002,0.003\n"
                        "2024-05-06 14:03:07.300,0.004,,0.006\n";
        QTest::newRow("only the first answers") << three << QStringList{"1:1", "1:2"}
                                                << header + "2024-05-06 14:03:07.000,0.001,,\n"
                                                            "2024-05-06 14:03:07.100,0.002,,\n";
        // A new round starts a new row even though the earlier row left slave 1's cell empty.
        QTest::newRow("the last of one round, the first of the next")
            << three << QStringList{"3:3", "1:4"}
            << header + "2024-05-06 14:03:07.000,,,0.003\n2024-05-06 14:03:07.100,0.004,,\n";
        // Slave 9 has no column, so its value appears nowhere.
        QTest::newRow("a stray slave is left out")
            << three << QStringList{"1:1 9:9 2:2"} << header + "2024-05-06 14:03:07.000,0.001,0.002,\n";
        // A slave seen again within one round starts a new row, stamped with the repeated sample's
        // time (.100).
        QTest::newRow("a sensor twice in a round keeps both values")
            << three << QStringList{"1:1 1:2"}
            << header + "2024-05-06 14:03:07.000,0.001,,\n2024-05-06 14:03:07.100,0.002,,\n";
        // The comma and line break in the name become spaces, and a blank name falls back to the
        // default label.
        QTest::newRow("no separator or line break from a name")
            << QList<SensorColumn>{{1, QStringLiteral("a,b\nc")}, {2, QStringLiteral("  ")}}
            << QStringList{"2:2"}
            << QByteArray("时间,a b c 实测距离(m),从机2 实测距离(m)\n"
                          "2024-05-06 14:03:07.000,,0.002\n");
        // With a single sensor column the header drops the sensor label, matching the one-value
        // layout of recording.
        QTest::newRow("one sensor: the one-value format")
            << QList<SensorColumn>{{5, QStringLiteral("左侧")}} << QStringList{"5:1", "5:2"}
            << QByteArray("时间,实测距离(m)\n2024-05-06 14:03:07.000,0.001\n2024-05-06 14:03:07.100,0.002\n");
    }
    void severalSensors()
    {
        QFETCH(QList<SensorColumn>, sensors);
        QFETCH(QStringList, rounds);
        QFETCH(QByteArray, body);
        const FieldSpec field = distanceField();
        CsvRecorder recorder;
        QString message;
        recorder.setSensorColumns(sensors);
        QVERIFY(recorder.start(logsDir, QStringLiteral("LMV"), &field, startTime, &message));
        // A single clock serves every sample and advances 100 ms per sample regardless of round.
        qint64 timeMs = startTime.toMSecsSinceEpoch();
        for (int round = 0; round < rounds.size(); ++round) {
            for (const QString &text : rounds[round].split(QLatin1Char(' '))) {
                Sample sample;
                // Round numbers start at 1 and change with each string, which is what splits rows
                // between rounds.
                sample.round = round + 1;
                sample.slave = text.section(QLatin1Char(':'), 0, 0).toInt();
                sample.raw = text.section(QLatin1Char(':'), 1, 1).toUInt();
                sample.timeMs = timeMs;
                timeMs += 100;
                QVERIFY(recorder.appendSample(sample, &message));
            }
        }
        QVERIFY(recorder.stop(&message));
        QCOMPARE(contents(recorder.path()), utf8Mark + body);
        // Every expected body line except the header is a row.
        QCOMPARE(recorder.rowCount(), body.count('\n') - 1);
    }

    void flushToDisk_data()
    {
        QTest::addColumn<QVector<qint64>>("rowOffsetsMs");
        QTest::addColumn<int>("expectedOnDisk");
        // Offsets are ms after the start time. All buffered rows are written once 50 are waiting
        // or 2000 ms have passed since the start or the last push, so 49 rows at 0 ms stay
        // buffered and the 50th writes all 50.
        QTest::newRow("49 quick rows stay buffered") << QVector<qint64>(49, 0) << 0;
        QTest::newRow("the 50th row pushes all") << QVector<qint64>(50, 0) << 50;
        QTest::newRow("1999 ms after the start stays") << QVector<qint64>{1999} << 0;
        QTest::newRow("2000 ms after the start pushes") << QVector<qint64>{1999, 2000} << 2;
        // The row at 2000 pushes itself; the one at 3999 is 1999 ms after that push and waits.
        QTest::newRow("2 s counted from the last push") << QVector<qint64>{2000, 3999} << 1;
        // 50 rows at 1000 ms push by count, so the row at 2500 is only 1500 ms after a push and
        // waits.
        QTest::newRow("a push by count restarts the 2 s")
            << QVector<qint64>(50, 1000) + QVector<qint64>{2500} << 50;
        QTest::newRow("slow sampling pushes every row") << QVector<qint64>{5000, 10000, 15000} << 3;
    }
    void flushToDisk()
    {
        QFETCH(QVector<qint64>, rowOffsetsMs);
        QFETCH(int, expectedOnDisk);
        const FieldSpec field = distanceField();
        CsvRecorder recorder;
        QString message;
        QVERIFY(recorder.start(logsDir, QStringLiteral("LMV"), &field, startTime, &message));

        for (qint64 offset : rowOffsetsMs)
            QVERIFY(recorder.appendRow(QStringLiteral("2024-05-06 14:03:07.125"), 1234,
                                       startTime.toMSecsSinceEpoch() + offset, &message));

        // This is checked before stop, so it shows what the push rules alone wrote. rowCount
        // follows the rows on disk, not the rows appended.
        QCOMPARE(rowsOnDisk(recorder.path()), expectedOnDisk);
        QCOMPARE(recorder.rowCount(), expectedOnDisk);
        recorder.stop(&message);
        // stop writes whatever was still buffered.
        QCOMPARE(rowsOnDisk(recorder.path()), rowOffsetsMs.size());
    }

    // The id comes from a product file and must not steer the file out of logs.
    void fileNameFromProductId_data()
    {
        QTest::addColumn<QString>("productId");
        QTest::addColumn<QString>("fileName");
        // Letters are lower-cased and every character other than ASCII letters, digits, '-' and
        // '_' becomes one '_'. For example, "../../x" turns into six underscores followed by x.
        QTest::newRow("lower-cased") << "LMV"
                                     << "lmv_distance_20240506_140307.csv";
        QTest::newRow("parent folders") << "../../x"
                                        << "______x_distance_20240506_140307.csv";
        QTest::newRow("characters a name cannot hold") << "A b/c\\d:e*?"
                                                       << "a_b_c_d_e___distance_20240506_140307.csv";
        QTest::newRow("non-ASCII letters") << "激光-Sensor_2"
                                           << "__-sensor_2_distance_20240506_140307.csv";
    }
    void fileNameFromProductId()
    {
        QFETCH(QString, productId);
        QFETCH(QString, fileName);
        CsvRecorder recorder;
        QString message;

        // A null field is accepted and the file is still created by start.
        QVERIFY(recorder.start(logsDir, productId, nullptr, startTime, &message));

        QCOMPARE(recorder.path(), QDir(logsDir).filePath(fileName));
        QCOMPARE(QDir(logsDir).entryList(QDir::Files), QStringList{fileName});
        // Only the logs folder may appear in the temporary directory, so no product id leads
        // outside it.
        QCOMPARE(QDir(tmp->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"logs"});
    }

    void restartWithinOneSecondKeepsEachRecording()
    {
        const FieldSpec field = distanceField();
        CsvRecorder recorder;
        QString message;
        QStringList paths;
        // Three recordings share one start time; the second and third get _2 and _3 instead of
        // reusing the first name.
        for (quint32 raw : {1000u, 2000u, 3000u}) {
            QVERIFY(recorder.start(logsDir, QStringLiteral("LMV"), &field, startTime, &message));
            QVERIFY(recorder.appendRow(QStringLiteral("2024-05-06 14:03:07.125"), raw,
                                       startTime.toMSecsSinceEpoch(), &message));
            QVERIFY(recorder.stop(&message));
            paths << recorder.path();
        }

        const QDir dir(logsDir);
        QCOMPARE(paths, (QStringList{dir.filePath("lmv_distance_20240506_140307.csv"),
                                     dir.filePath("lmv_distance_20240506_140307_2.csv"),
                                     dir.filePath("lmv_distance_20240506_140307_3.csv")}));
        // Raw 1000 at scale 0.001 with 3 decimals is 1.000, and each file ends with its own row
        // only.
        QVERIFY(contents(paths[0]).endsWith("\n2024-05-06 14:03:07.125,1.000\n"));
        QVERIFY(contents(paths[1]).endsWith("\n2024-05-06 14:03:07.125,2.000\n"));
        QVERIFY(contents(paths[2]).endsWith("\n2024-05-06 14:03:07.125,3.000\n"));
    }

    void startWhileOpenClosesTheFirstRecording()
    {
        CsvRecorder recorder;
        QString message;
        QVERIFY(recorder.start(logsDir, QStringLiteral("LMV"), nullptr, startTime, &message));
        QVERIFY(recorder.appendRow(QStringLiteral("2024-05-06 14:03:07.125"), 7,
                                   startTime.toMSecsSinceEpoch(), &message));
        const QString first = recorder.path();

        // Starting while a file is open closes that file first, and the new recording gets a
        // different path.
        QVERIFY(recorder.start(logsDir, QStringLiteral("LMV"), nullptr, startTime.addSecs(1), &message));

        QVERIFY(recorder.path() != first);
        QCOMPARE(recorder.rowCount(), 0);
        // The row appended before the second start is in the first file even though stop was never
        // called, and rowCount starts again from 0.
        QCOMPARE(contents(first), utf8Mark + "时间,数值\n2024-05-06 14:03:07.125,7\n");
    }

    void logsFolderCannotBeCreated()
    {
        // A plain file sits where a folder is needed, so creating logs beneath it fails.
        QFile blocker(QDir(tmp->path()).filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        CsvRecorder recorder;
        QString message;

        QVERIFY(!recorder.start(blocker.fileName() + QStringLiteral("/logs"), QStringLiteral("LMV"), nullptr,
                                startTime, &message));

        QCOMPARE(message, QStringLiteral("无法创建 logs 目录，本次不记录 CSV"));
        QVERIFY(!recorder.isOpen());
        // Appending while not recording still returns true and adds nothing to rowCount.
        QVERIFY(recorder.appendRow(QStringLiteral("2024-05-06 14:03:07.125"), 1,
                                   startTime.toMSecsSinceEpoch(), &message));
        QCOMPARE(recorder.rowCount(), 0);
        // stop without an open file returns false.
        QVERIFY(!recorder.stop(&message));
    }

    void fileCannotBeOpened()
    {
        CsvRecorder recorder;
        QString message;

        // A name longer than any file system takes.
        QVERIFY(!recorder.start(logsDir, QString(300, 'a'), nullptr, startTime, &message));

        // Only the prefix is fixed; the reason after it is whatever the system reports.
        const QString prefix = QStringLiteral("打开 CSV 失败：");
        QVERIFY2(message.startsWith(prefix) && message.size() > prefix.size(), qPrintable(message));
        QVERIFY(!recorder.isOpen());
        QVERIFY(!recorder.stop(&message));
    }

    // A full disk: the row that does not fit ends the recording, the file
    // keeps the header and the whole rows before it, and the message counts them.
    void fullDiskKeepsWholeRows_data()
    {
        QTest::addColumn<int>("rowsPerPush");
        QTest::addColumn<int>("rowsThatFit");
        QTest::addColumn<int>("tornBytes");
        // Each row is 30 bytes, so tornBytes lets part of the next row fit; 29 is all of it but
        // the line break.
        QTest::newRow("row by row, the 4th torn") << 1 << 3 << 10;
        QTest::newRow("row by row, the 4th not begun") << 1 << 3 << 0;
        QTest::newRow("50 rows at once, 37 fit") << 50 << 37 << 29;
        QTest::newRow("not even the first row") << 1 << 0 << 5;
    }
    void fullDiskKeepsWholeRows()
    {
        QFETCH(int, rowsPerPush);
        QFETCH(int, rowsThatFit);
        QFETCH(int, tornBytes);
        const FieldSpec field = distanceField();
        const QByteArray header = utf8Mark + QByteArray("时间,实测距离(m)\n");
        const QByteArray row("2024-05-06 14:03:07.125,1.234\n");
        CsvRecorder recorder;
        QString message;
        QVERIFY(recorder.start(logsDir, QStringLiteral("LMV"), &field, startTime, &message));
        bool failed = false;
        {
            // The file may grow to the header, rowsThatFit whole rows and tornBytes of the next
            // one, whose write then fails; the limit lives only in this block.
            FileSizeLimit limit(header.size() + rowsThatFit * row.size() + tornBytes);
            QVERIFY(limit.isApplied());
            // Slow sampling pushes every row; quick sampling every 50th.
            const qint64 stepMs = rowsPerPush == 1 ? 2000 : 0;
            // With a 2000 ms step each row is pushed at once, and with 0 the 50th row pushes all
            // 50. The loop ends at the first false, which for 37 fitting rows is the 50th append.
            for (int i = 0; i < 60 && !failed; ++i)
                failed = !recorder.appendRow(QStringLiteral("2024-05-06 14:03:07.125"), 1234,
                                             startTime.toMSecsSinceEpoch() + (i + 1) * stepMs, &message);
        }
        QVERIFY(failed);
        QVERIFY(!recorder.isOpen());
        // The torn part is gone, so the file holds exactly the header and the whole rows.
        QCOMPARE(contents(recorder.path()), header + row.repeated(rowsThatFit));
        QCOMPARE(recorder.rowCount(), rowsThatFit);
        // The abort message names the native path, the EFBIG text and the number of whole rows
        // kept.
        QCOMPARE(message, QStringLiteral("CSV 记录已中止：写入 %1 失败（%2），文件中保留了 %3 行数据")
                              .arg(QDir::toNativeSeparators(recorder.path()), fileTooLarge())
                              .arg(rowsThatFit));
        // After the failure the recorder is closed, so appending returns true without effect and
        // stop returns false.
        QVERIFY(recorder.appendRow(QStringLiteral("2024-05-06 14:03:07.125"), 1,
                                   startTime.toMSecsSinceEpoch(), &message));
        QVERIFY(!recorder.stop(&message));

        // The next recording begins with its own mark and header, nothing of the failed one.
        QVERIFY(recorder.start(logsDir, QStringLiteral("LMV"), &field, startTime, &message));
        QVERIFY(recorder.stop(&message));
        QCOMPARE(contents(recorder.path()), header);
    }

    void fullDiskWhileStopping()
    {
        const FieldSpec field = distanceField();
        CsvRecorder recorder;
        QString message;
        QVERIFY(recorder.start(logsDir, QStringLiteral("LMV"), &field, startTime, &message));
        QVERIFY(recorder.appendRow(QStringLiteral("2024-05-06 14:03:07.125"), 1234,
                                   startTime.toMSecsSinceEpoch(), &message));
        {
            // Capping at the current size leaves no room for the buffered row, which only stop
            // would write.
            FileSizeLimit limit(QFileInfo(recorder.path()).size());
            QVERIFY(recorder.stop(&message));
        }
        // stop still returns true, yet the recording is marked failed and no row counts.
        QVERIFY(recorder.hasFailed());
        QCOMPARE(recorder.rowCount(), 0);
        QVERIFY2(message.startsWith(QStringLiteral("CSV 记录已中止：")) &&
                     message.endsWith(QStringLiteral("文件中保留了 0 行数据")),
                 qPrintable(message));
    }

    // A process under `ulimit -f` that has not asked for SIGXFSZ to be ignored
    // is killed by the first write past the limit; the program asks at start-up.
    void fileSizeLimitIsAWriteErrorNotADeath()
    {
        const QString path = QDir(tmp->path()).filePath(QStringLiteral("limited.csv"));
        // The size limit and signal setting are changed only in the forked child, leaving the test
        // process as it was.
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // Without this the write past the limit raises SIGXFSZ, whose default action ends the
            // process.
            LineFile::reportFileSizeLimitAsWriteError();
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            // Only the soft limit is lowered, to 64 bytes, which a 200-character line cannot fit
            // in.
            limit.rlim_cur = 64;
            setrlimit(RLIMIT_FSIZE, &limit);
            LineFile file;
            file.create(path);
            file.append(QString(200, QLatin1Char('x')));
            // _exit ends the child without running the test framework's teardown. Exit code 0
            // means the flush failed and the file reported the failure.
            _exit(!file.flush() && file.hasFailed() ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        // A child killed by SIGXFSZ does not count as exited, so this check catches that death.
        QVERIFY2(WIFEXITED(status), "the write past the limit ended the process");
        QCOMPARE(WEXITSTATUS(status), 0);
    }

private:
    // Replaced in init, which deletes the previous directory and gives each test slot a new one.
    std::unique_ptr<QTemporaryDir> tmp;
    QString logsDir;
};

QTEST_APPLESS_MAIN(TestCsvRecorder)
#include "tst_csvrecorder.moc"
