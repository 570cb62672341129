#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// A command-line program run to its end, as from a shell.
struct ProgramRun
{
    int exitCode = -1; // -1: it crashed or did not end in time
    QByteArray out;
    QString err;
    qint64 elapsedMs = 0;
};

// The test's environment with the locale of messages replaced by the given
// variables ("LANG=C", "LC_ALL=C", ...).
QProcessEnvironment localeEnvironment(const QStringList &variables);

ProgramRun runProgram(const QString &program, const QStringList &arguments, int timeoutMs,
                      const QProcessEnvironment &environment, const QString &workingDirectory = {});
