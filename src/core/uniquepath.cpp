/*
 * Produces file paths that do not collide with existing entries, and names that cannot form a
 * path. uniqueFilePath tries the plain name, then numbered variants, until isTaken finds one free.
 * fileNameSafe rewrites characters one by one.
 */
#include "core/uniquepath.h"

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
    // An empty suffix gives no trailing dot.
    const QString dotSuffix = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
    QString candidate = folder.filePath(baseName + dotSuffix);
    // With report.csv and report_2.csv present, the result is report_3.csv. A freed lower number
    // is taken again, since the search restarts at 2.
    for (int n = 2; isTaken(candidate); ++n)
        candidate = folder.filePath(QStringLiteral("%1_%2%3").arg(baseName).arg(n).arg(dotSuffix));
    return candidate;
}

QString fileNameSafe(const QString &text)
{
    QString safe = text;
    for (QChar &c : safe) {
        // QChar comparisons by code unit, so non-ASCII letters are replaced too, one '_' per
        // UTF-16 unit.
        const bool kept = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                          (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                          (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') ||
                          c == QLatin1Char('_');
        if (!kept)
            c = QLatin1Char('_');
    }
    return safe;
}
