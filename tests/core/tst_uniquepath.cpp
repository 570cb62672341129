/*
 * Tests two helpers for export names: fileNameSafe, which turns free text into a single file name,
 * and uniqueFilePath, which finds the first unused name in a folder. Each firstFreeName row lays
 * out its entries in a fresh temporary folder through create, then asks for a name based on rec.
 */
#include "core/uniquepath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestUniquePath : public QObject
{
    Q_OBJECT
private slots:
    // A product id from a file names the suggested export: it stays a name in the chosen folder.
    void fileNameSafeKeepsANameInItsFolder_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain, case kept") << "LMV-2_b"
                                          << "LMV-2_b";
        // Each dot and slash becomes an underscore: the six such characters in ../../x give six
        // underscores, so the name cannot climb out of its folder.
        QTest::newRow("parent folders") << "../../x"
                                        << "______x";
        // Backslash, colon and slash are all replaced, so C:\A/B becomes C__A_B.
        QTest::newRow("folder and drive") << "C:\\A/B"
                                          << "C__A_B";
        // Non-ASCII letters and the space are replaced one for one: two CJK characters and a space
        // give three underscores.
        QTest::newRow("space and CJK") << "激光 A"
                                       << "___A";
    }
    void fileNameSafeKeepsANameInItsFolder()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(fileNameSafe(text), expected);
    }

    // Entries: "name" a file, "name/" a directory, "name@" a dangling symbolic link.
    void firstFreeName_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("expected");
        QTest::newRow("free") << QStringList() << "csv"
                              << "rec.csv";
        QTest::newRow("taken gets _2") << QStringList{"rec.csv"} << "csv"
                                       << "rec_2.csv";
        QTest::newRow("counts on to _4") << QStringList{"rec.csv", "rec_2.csv", "rec_3.csv"} << "csv"
                                         << "rec_4.csv";
        // Numbering starts from the bare name each time, so a free rec.csv is taken even though
        // rec_2.csv exists.
        QTest::newRow("base free although _2 taken") << QStringList{"rec_2.csv"} << "csv"
                                                     << "rec.csv";
        QTest::newRow("other suffix does not count") << QStringList{"rec.log"} << "csv"
                                                     << "rec.csv";
        // Any existing entry with the name counts as taken, not only files.
        QTest::newRow("directory counts") << QStringList{"rec.csv/"} << "csv"
                                          << "rec_2.csv";
        // A link whose target does not exist still holds the name.
        QTest::newRow("dangling link counts") << QStringList{"rec.log@"} << "log"
                                              << "rec_2.log";
        // With an empty suffix no dot is added to the name.
        QTest::newRow("no suffix") << QStringList{"rec"} << ""
                                   << "rec_2";
    }
    void firstFreeName()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, suffix);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (const QString &entry : entries)
            create(dir.path(), entry);

        const QString path = uniqueFilePath(dir.path(), QStringLiteral("rec"), suffix);

        QCOMPARE(path, QDir(dir.path()).filePath(expected));
        // The link check is separate because exists follows links and reports a dangling one as
        // absent.
        QVERIFY(!QFileInfo(path).exists() && !QFileInfo(path).isSymLink());
    }

private:
    // Makes one entry from its marker: a trailing slash makes a directory, a trailing @ a link to
    // a missing target, and anything else an empty file. A failed QVERIFY here returns only from
    // this helper; the test goes on but is marked failed.
    static void create(const QString &dirPath, const QString &entry)
    {
        const QDir dir(dirPath);
        if (entry.endsWith('/')) {
            QVERIFY(dir.mkdir(entry.chopped(1)));
        } else if (entry.endsWith('@')) {
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("nowhere")), dir.filePath(entry.chopped(1))));
        } else {
            QFile file(dir.filePath(entry));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }
};

QTEST_APPLESS_MAIN(TestUniquePath)
#include "tst_uniquepath.moc"
