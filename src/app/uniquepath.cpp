#include "app/uniquepath.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool isTaken(const QString &path)
{
    // A dangling symbolic link is taken as well: writing through it would land elsewhere.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

QString uniqueFilePath(const QString &dir, const QString &baseName, const QString &suffix)
{
    const QDir folder(dir);
    const QString dotSuffix = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
    QString candidate = folder.filePath(baseName + dotSuffix);
    for (int n = 2; isTaken(candidate); ++n)
        candidate = folder.filePath(QStringLiteral("%1_%2%3").arg(baseName).arg(n).arg(dotSuffix));
    return candidate;
}
