#include "core/diskfile.h"

#include "core/windowtext.h"

#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace diskfile {

namespace {

QString notRegularReason()
{
    return WindowText::tr("不是普通文件（可能是管道、设备或文件夹）");
}

#ifdef Q_OS_UNIX
// O_NONBLOCK lets the open of a FIFO return at once; fstat then judges what was
// opened, so a file swapped between a check and the open cannot slip through.
bool openRegularDescriptor(QFile *file, const QString &path, QString *reason)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat status = {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        *reason = notRegularReason();
        return false;
    }
    file->setFileName(path);
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *reason = file->errorString();
        return false;
    }
    return true;
}
#endif

} // namespace

bool openRegular(QFile *file, const QString &path, QString *reason)
{
    const bool compiledIn = path.startsWith(QLatin1Char(':'));
#ifdef Q_OS_UNIX
    if (!compiledIn)
        return openRegularDescriptor(file, path, reason);
#endif
    const QFileInfo info(path);
    if (info.exists() && !info.isFile() && !compiledIn) {
        *reason = notRegularReason();
        return false;
    }
    file->setFileName(path);
    if (!file->open(QIODevice::ReadOnly)) {
        *reason = file->errorString();
        return false;
    }
    return true;
}

bool replaceWhole(const QString &path, const QByteArray &content, QString *reason)
{
    QSaveFile file(path);
    // Unbuffered, so that nothing waits for commit(), whose own flush goes unchecked; the
    // rest of a short write is asked for again, for the system to take it or say why not.
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    for (qint64 done = 0; written && done < content.size();) {
        const qint64 now = file.write(content.constData() + done, content.size() - done);
        written = now > 0;
        done += now;
    }
    if (written && file.commit())
        return true;
    *reason = file.errorString();
    file.cancelWriting();
    return false;
}

} // namespace diskfile
