/*
 * Chooses the logs folder. An installed layout always uses the per-user data folder, while any
 * other copy keeps its logs beside the executable if a real write there succeeds.
 */
#include "core/datapaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace datapaths {

namespace {

bool isInstalledLayout(const QString &appDir)
{
    const QDir dir(appDir);
    // Both tests must pass. A copy unpacked into some folder named bin that has no ../share/lmv
    // beside it still counts as not installed.
    return dir.dirName() == QLatin1String("bin") &&
           QFileInfo(dir.filePath(QStringLiteral("../share/lmv"))).isDir();
}

// Tried, not judged from permission bits: root passes those on a read-only mount.
bool canWriteInto(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    QTemporaryFile probe(folder + QStringLiteral("/.write-test-XXXXXX"));
    return probe.open() && probe.write("x", 1) == 1;
}

} // namespace

QString logsDirFor(const QString &appDir, const QString &userDataDir)
{
    const QString userLogs = userDataDir + QStringLiteral("/logs");
    if (isInstalledLayout(appDir))
        return userLogs;
    const QString besideProgram = appDir + QStringLiteral("/logs");
    return canWriteInto(besideProgram) ? besideProgram : userLogs;
}

QString logsDir()
{
    return logsDirFor(QCoreApplication::applicationDirPath(),
                      QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

} // namespace datapaths
