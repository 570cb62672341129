#pragma once

#include "core/report/eventreport.h"

#include <QStringList>

// An event report that keeps the log and error lines for a test to read.
class RecordedReport : public EventReport
{
public:
    void appendLog(const QString &message) override { lines << message; }
    void appendError(const QString &message) override { errors << message; }
    void reportError(const QString &message) override { errors << message; }
    void logFrame(bool, const QByteArray &) override {}
    void showStatus(const QString &, bool) override {}

    QStringList lines;
    QStringList errors;
};
