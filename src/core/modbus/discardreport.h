#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class EventReport;
class QTimer;

// Tells the user of bytes a master threw away, without letting a flood of
// noise fill the trace, the events and the quick log: at most
// reportsPerWindow discards within windowMs are shown one by one; the rest are
// counted and told in one line when the window ends.
class DiscardReport : public QObject
{
    Q_OBJECT
public:
    static constexpr int reportsPerWindow = 10;
    static constexpr int windowMs = 1000;

    explicit DiscardReport(EventReport &report, QObject *parent = nullptr);

    // shown: the first bytes of the discard; length: how many were dropped.
    void report(const QByteArray &shown, const QString &reason, int length);

private:
    void tellOne(const QByteArray &shown, const QString &reason, int length);
    void endWindow();

    EventReport &events;
    QTimer *windowTimer;
    int toldInWindow = 0;
    int leftOut = 0;
    qint64 leftOutBytes = 0;
};
