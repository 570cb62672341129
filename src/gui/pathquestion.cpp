#include "gui/pathquestion.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

namespace pathquestion {

Asker fileDialog()
{
    return [](QWidget *parent, Purpose purpose, const QString &caption, const QString &suggestedPath,
              const QString &filters, QString *chosenFilter) {
        if (purpose == Purpose::Save)
            return QFileDialog::getSaveFileName(parent, caption, suggestedPath, filters, chosenFilter);
        return QFileDialog::getOpenFileName(parent, caption, suggestedPath, filters, chosenFilter);
    };
}

QString withFilterSuffix(const QString &path, const QString &filter)
{
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    static const QRegularExpression pattern(QStringLiteral("\\*\\.(\\w+)"));
    const QRegularExpressionMatch match = pattern.match(filter);
    return match.hasMatch() ? path + QLatin1Char('.') + match.captured(1) : path;
}

} // namespace pathquestion
