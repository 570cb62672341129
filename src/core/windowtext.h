#pragma once

#include <QCoreApplication>

// Texts that code outside the window hands to it for showing (log lines, the
// status line, hints, refusals) are translated in the window's context, like
// the window's own texts. WindowText::tr is that translation call; lupdate
// reads it as the "MainWindow" context.
class WindowText
{
    Q_DECLARE_TR_FUNCTIONS(MainWindow)
};
