/*
 * Rate-limits discard reports through a single-shot timer. report() tells each discard until the
 * window's quota is used, then only counts; endWindow() resets the quota and tells the count. With
 * 25 discards inside one second, 10 are told and one summary line names 15.
 */
#include "core/modbus/discardreport.h"

#include "core/report/eventreport.h"
#include "core/report/logformat.h"
#include "core/windowtext.h"

#include <QTimer>

DiscardReport::DiscardReport(EventReport &report, QObject *parent)
    : QObject(parent), events(report), windowTimer(new QTimer(this))
{
    windowTimer->setObjectName(QStringLiteral("discardReportTimer"));
    windowTimer->setSingleShot(true);
    windowTimer->setInterval(windowMs);
    connect(windowTimer, &QTimer::timeout, this, &DiscardReport::endWindow);
}

// The window opens with the first discard after a quiet spell.
void DiscardReport::report(const QByteArray &shown, const QString &reason, int length)
{
    if (!windowTimer->isActive())
        windowTimer->start();
    if (toldInWindow < reportsPerWindow) {
        ++toldInWindow;
        tellOne(shown, reason, length);
        return;
    }
    ++leftOut;
    leftOutBytes += length;
}

void DiscardReport::tellOne(const QByteArray &shown, const QString &reason, int length)
{
    // When only part was shown, the reason also carries the total and how many bytes are listed.
    const QString told =
        length > shown.size()
            ? WindowText::tr("%1，共 %2 字节，只列出前 %3 个").arg(reason).arg(length).arg(shown.size())
            : reason;
    // The frame log needs bytes, but the error line is added even for an empty run.
    if (!shown.isEmpty())
        events.logDiscardedFrame(shown, told);
    events.appendError(WindowText::tr("丢弃数据帧（%1）：%2").arg(told, logformat::hexBytes(shown)));
}

void DiscardReport::endWindow()
{
    toldInWindow = 0;
    // With nothing left out the timer stays stopped, so the next discard opens a fresh window.
    if (leftOut == 0)
        return;
    events.appendError(WindowText::tr("另有 %1 次丢弃（共 %2 字节）未逐条列出：线路上的杂乱数据太多")
                           .arg(leftOut)
                           .arg(leftOutBytes));
    leftOut = 0;
    leftOutBytes = 0;
    // The flood may go on: the next window starts now, so its count is told too.
    windowTimer->start();
}
