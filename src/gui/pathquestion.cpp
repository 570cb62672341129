/*
 * Supplies the file-name asker backed by the platform's file dialog, and builds export paths on
 * top of any asker. askExportPath builds a timestamped suggestion from the stem and the filter's
 * suffix and hands it to the asker. It then passes the answer through withFilterSuffix, so a name
 * typed without an extension still gets the filter's.
 */
#include "gui/pathquestion.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

namespace pathquestion {

Asker fileDialog()
{
    return [](QWidget *parent, Purpose purpose, const QString &caption, const QString &suggestedPath,
              const QString &filters, QString *chosenFilter) {
        // Only Save opens the save dialog; any other purpose opens an existing file.
        if (purpose == Purpose::Save)
            return QFileDialog::getSaveFileName(parent, caption, suggestedPath, filters, chosenFilter);
        return QFileDialog::getOpenFileName(parent, caption, suggestedPath, filters, chosenFilter);
    };
}

namespace {

// "CSV 文件 (*.csv)" gives "csv"; empty when the filter names no suffix.
QString filterSuffix(const QString &filter)
{
    // Static, so the pattern is compiled once; it captures the word characters after the first
    // "*." found in the filter.
    static const QRegularExpression pattern(QStringLiteral("\\*\\.(\\w+)"));
    return pattern.match(filter).captured(1);
}

} // namespace

QString withFilterSuffix(const QString &path, const QString &filter)
{
    // A cancelled, empty answer stays empty, and a path that already has any suffix is kept as
    // typed, even when it differs from the filter's.
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    const QString suffix = filterSuffix(filter);
    return suffix.isEmpty() ? path : path + QLatin1Char('.') + suffix;
}

QString askExportPath(const Asker &ask, QWidget *parent, const QString &caption, const QString &folder,
                      const QString &stem, const QString &filter)
{
    // With stem "log" and a filter "(*.png)", the suggestion is "log-<yyyyMMdd>-<HHmmss>.png". A
    // filter naming no suffix leaves the suggested name ending in a bare dot.
    const QString name =
        QStringLiteral("%1-%2.%3")
            .arg(stem, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")),
                 filterSuffix(filter));
    QString chosenFilter;
    return withFilterSuffix(
        ask(parent, Purpose::Save, caption, QDir(folder).filePath(name), filter, &chosenFilter), filter);
}

} // namespace pathquestion
