#pragma once

#include <QStringList>
#include <QTextCharFormat>

class QPlainTextEdit;

// Line stores that keep only their newest lines, at a cost per line that
// does not grow once they are full.
namespace cappedlog {

// Appends line to lines, then drops the oldest lines beyond cap.
void appendLine(QStringList &lines, const QString &line, int cap);

// Appends line as a new paragraph in format to view, which keeps at most its
// maximumBlockCount() blocks (no limit when 0); the oldest go first.
void appendLine(QPlainTextEdit *view, const QString &line, const QTextCharFormat &format = {});

} // namespace cappedlog
