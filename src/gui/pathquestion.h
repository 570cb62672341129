#pragma once

#include <QString>
#include <functional>

class QWidget;

// Asking the user for a file name. The panels hold an asker rather than calling
// QFileDialog themselves, so that tests can answer in its place (a native file
// dialog cannot be driven offscreen).
namespace pathquestion {

enum class Purpose { Save, Open };

// Returns the chosen path, or an empty string when the user cancels. filters are
// "JSON 文件 (*.json);;CSV 文件 (*.csv)"; chosenFilter receives the one picked.
using Asker =
    std::function<QString(QWidget *parent, Purpose purpose, const QString &caption,
                          const QString &suggestedPath, const QString &filters, QString *chosenFilter)>;

// The platform's file dialog.
Asker fileDialog();

// The path with the suffix of the filter ("CSV 文件 (*.csv)" gives .csv) when it has none.
QString withFilterSuffix(const QString &path, const QString &filter);

// Asks where to save an export, suggesting "<stem>-<yyyyMMdd-HHmmss>.<suffix of filter>" in folder.
// The answer gets the filter's suffix when it has none; empty when the user cancels.
QString askExportPath(const Asker &ask, QWidget *parent, const QString &caption, const QString &folder,
                      const QString &stem, const QString &filter);

} // namespace pathquestion
