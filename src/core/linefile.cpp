#include "core/linefile.h"

#include <csignal>

#include <utility>

namespace {
const QByteArray utf8Mark("\xEF\xBB\xBF");
}

bool LineFile::create(const QString &path, Existing existing)
{
    file.setFileName(path);
    // Unbuffered: each write reaches the system at once, so a short count is seen where it happens.
    QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered;
    mode |= existing == Existing::Keep ? QIODevice::NewOnly : QIODevice::Truncate;
    if (!file.open(mode)) {
        failed = true;
        error = file.errorString();
        return false;
    }
    opened = true;
    return writeChecked(utf8Mark);
}

void LineFile::append(const QString &line)
{
    if (!isOpen())
        return;
    waiting += line.toUtf8();
    waiting += '\n';
}

bool LineFile::flush()
{
    if (!isOpen())
        return !failed;
    if (waiting.isEmpty())
        return true;
    const QByteArray bytes = std::exchange(waiting, QByteArray());
    if (!writeChecked(bytes))
        return false;
    linesWritten += bytes.count('\n');
    return true;
}

bool LineFile::close()
{
    const bool flushed = flush();
    file.close();
    return flushed;
}

bool LineFile::writeChecked(const QByteArray &bytes)
{
    qint64 reached = file.write(bytes);
    if (reached > 0 && reached < bytes.size()) {
        // Asked for the rest, the system either takes it or says why not.
        const qint64 rest = file.write(bytes.mid(int(reached)));
        reached += qMax<qint64>(rest, 0);
    }
    if (reached == bytes.size()) {
        bytesOnDisk += reached;
        return true;
    }
    keepWholeLinesAndClose(bytes, qMax<qint64>(reached, 0));
    return false;
}

// A short write leaves a torn line behind: the file is cut back to the end of
// the last complete line that reached it.
void LineFile::keepWholeLinesAndClose(const QByteArray &attempted, qint64 reached)
{
    failed = true;
    error = file.errorString();
    const QByteArray arrived = attempted.left(int(reached));
    const int whole = arrived.lastIndexOf('\n') + 1;
    linesWritten += arrived.left(whole).count('\n');
    bytesOnDisk += whole;
    file.resize(bytesOnDisk);
    waiting.clear();
    file.close();
}

void LineFile::reportFileSizeLimitAsWriteError()
{
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}
