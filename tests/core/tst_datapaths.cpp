/*
 * Checks where logsDirFor puts the logs folder, building a program folder and a user data folder
 * under a temporary root for each row. The setup kind shapes that tree before the call: a
 * share/lmv folder beside usr/bin, a plain file named logs where the folder would go, or a program
 * folder its owner cannot write to.
 */
#include "core/datapaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

// Where recordings and logs go: beside the program when it may write there,
// else, and always for an installed copy, in the per-user data folder.
class TestDataPaths : public QObject
{
    Q_OBJECT

    enum Setup { Plain, Installed, BinWithoutShare, LogsBlocked, ReadOnly };

private slots:
    void logsFolder_data()
    {
        QTest::addColumn<QString>("appSubDir");
        QTest::addColumn<int>("setup");
        QTest::addColumn<bool>("besideProgram");
        QTest::newRow("build tree") << "build" << int(Plain) << true;
        QTest::newRow("installed: bin beside share/lmv") << "usr/bin" << int(Installed) << false;
        QTest::newRow("a bin folder of a build") << "bin" << int(BinWithoutShare) << true;
        QTest::newRow("logs cannot be created") << "build" << int(LogsBlocked) << false;
        QTest::newRow("read-only program folder") << "opt/lmv" << int(ReadOnly) << false;
    }
    void logsFolder()
    {
        QFETCH(QString, appSubDir);
        QFETCH(int, setup);
        QFETCH(bool, besideProgram);
        if (setup == ReadOnly && geteuid() == 0)
            QSKIP("permission bits do not stop root; the blocked row covers a folder that cannot be made");
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString appDir = root.filePath(appSubDir);
        const QString userDir = root.filePath(QStringLiteral("home/.local/share/Korvu/LMV"));
        QVERIFY(QDir().mkpath(appDir));
        if (setup == Installed)
            QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("usr/share/lmv"))));
        if (setup == LogsBlocked) {
            // A plain file named logs stops the folder from being made there, so the call must
            // fall back to the user folder.
            QFile blocker(appDir + QStringLiteral("/logs"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        // The owner may list and enter the program folder but not write in it.
        if (setup == ReadOnly)
            QVERIFY(QFile::setPermissions(appDir, QFile::ReadOwner | QFile::ExeOwner));

        const QString logs = datapaths::logsDirFor(appDir, userDir);

        // Write permission comes back before any check, so that even after a failed comparison
        // QTemporaryDir can still remove the tree.
        QFile::setPermissions(appDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(logs, besideProgram ? appDir + QStringLiteral("/logs") : userDir + QStringLiteral("/logs"));
        // Hidden is included so that a dot-named probe file left behind would also show up.
        if (besideProgram) // created, and no trace of the write test left in it
            QCOMPARE(QDir(logs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                     QStringList());
        // An installed copy must not even create a logs folder beside the program.
        if (setup == Installed)
            QVERIFY(!QFileInfo::exists(appDir + QStringLiteral("/logs")));
    }
};

QTEST_APPLESS_MAIN(TestDataPaths)
#include "tst_datapaths.moc"
