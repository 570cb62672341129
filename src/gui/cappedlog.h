#pragma once

#include "core/report/linehistory.h"

#include <QTextCharFormat>

class QPlainTextEdit;

// Views that keep only their newest lines, at a cost per line that does not
// grow once they are full (the history beside them: core/report/linehistory.h).
namespace cappedlog {

// Appends line as a new paragraph in format to view, which keeps at most its
// maximumBlockCount() blocks (no limit when 0); the oldest go first. Returns
// the number of rows that left the top with them.
int appendLine(QPlainTextEdit *view, const QString &line, const QTextCharFormat &format = {});

} // namespace cappedlog
