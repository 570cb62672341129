#include "core/modbus/busturn.h"

#include "core/windowtext.h"

#include <algorithm>
#include <utility>

BusTurn::BusTurn(std::function<bool()> isBusOpen, QObject *parent)
    : QObject(parent), busOpen(std::move(isBusOpen))
{
}

// First match in each kind's order. A read of all parameters that holds the
// bus may start over; any other turn waits for the bus only when a poll or a
// probe holds it.
QString BusTurn::refusal(Kind kind) const
{
    switch (kind) {
    case Kind::Poll:
        if (writeUnderWay())
            return WindowText::tr("参数正在写入，请等写完再开始采集");
        if (!busOpen())
            return WindowText::tr("请先打开串口再开始采集");
        return QString();
    case Kind::ReadAll:
        if (!busOpen())
            return WindowText::tr("串口未打开，无法读取");
        if (pollLoop && pollLoop->isRunning())
            return WindowText::tr("曲线正在采集，请先点「停止采集」再读取全部参数");
        if (writeUnderWay())
            return WindowText::tr("正在批量写入参数，请等写完再读取");
        return QString();
    case Kind::BatchWrite:
        if (!busOpen())
            return WindowText::tr("串口未打开，无法写入");
        if (holdsOrAwaits(Kind::Command))
            return WindowText::tr("正在发送命令，请等设备应答后再写入参数");
        if (holdsOrAwaits(Kind::BatchWrite))
            return WindowText::tr("上一批参数还在写入，请等写完再点");
        // The read's answer would overwrite the table under the batch.
        if (isHeldBy(Kind::ReadAll))
            return WindowText::tr("正在读取全部参数，请等读完再写入");
        return QString();
    case Kind::Command:
        if (!busOpen())
            return WindowText::tr("串口未打开，无法写入");
        if (holdsOrAwaits(Kind::Command) || isHeldBy(Kind::ReadAll) || isHeldBy(Kind::BatchWrite))
            return WindowText::tr("设备正忙：上一个请求还在等待应答，请稍后再发命令");
        if (hasWaiting(Kind::BatchWrite))
            return WindowText::tr("上一批参数还在写入，请等写完再点");
        return QString();
    case Kind::Probe:
        return QString();
    }
    return QString();
}

// A write's pause comes first: the poll loop withdraws a poll still waiting,
// and the write then waits only for the poll already sent.
void BusTurn::request(Kind kind, Ticket &ticket, std::function<void()> start)
{
    if (isWrite(kind) && pollLoop)
        pollLoop->pauseForWrite(kind);
    ticket = ++lastTicket;
    waiting.append({ticket, kind, std::move(start)});
    if (isWrite(kind) && isHeldBy(Kind::Poll))
        emit writeWaiting();
    grantNext();
}

void BusTurn::release(Ticket &released)
{
    const Ticket ticket = std::exchange(released, 0);
    if (ticket == 0)
        return;
    Kind ended = Kind::Poll;
    if (holder.ticket == ticket) {
        ended = holder.kind;
        holder = {};
    } else {
        const auto it = std::find_if(waiting.begin(), waiting.end(),
                                     [ticket](const Turn &turn) { return turn.ticket == ticket; });
        if (it == waiting.end())
            return;
        ended = it->kind;
        waiting.erase(it);
    }
    if (isWrite(ended))
        resumeSampling();
    grantNext();
}

void BusTurn::dropAll()
{
    holder = {};
    waiting.clear();
}

bool BusTurn::has(Ticket ticket) const
{
    return ticket != 0 && (holder.ticket == ticket ||
                           std::any_of(waiting.cbegin(), waiting.cend(),
                                       [ticket](const Turn &turn) { return turn.ticket == ticket; }));
}

bool BusTurn::holdsOrAwaits(Kind kind) const
{
    return isHeldBy(kind) || hasWaiting(kind);
}

bool BusTurn::hasWaiting(Kind kind) const
{
    return std::any_of(waiting.cbegin(), waiting.cend(),
                       [kind](const Turn &turn) { return turn.kind == kind; });
}

bool BusTurn::writeUnderWay() const
{
    return holdsOrAwaits(Kind::BatchWrite) || holdsOrAwaits(Kind::Command);
}

bool BusTurn::writeWaitsForPoll() const
{
    return isHeldBy(Kind::Poll) && (hasWaiting(Kind::BatchWrite) || hasWaiting(Kind::Command));
}

bool BusTurn::isQuiet() const
{
    return holder.ticket == 0 && waiting.isEmpty() && !(pollLoop && pollLoop->isRunning());
}

// The holder is set before its start runs, so a start that ends its turn at
// once hands the bus on from there.
void BusTurn::grantNext()
{
    if (holder.ticket != 0 || waiting.isEmpty() || !busOpen())
        return;
    holder = waiting.takeFirst();
    const std::function<void()> start = std::move(holder.start);
    if (isWrite(holder.kind))
        emit writeGranted();
    if (start)
        start();
}

void BusTurn::resumeSampling()
{
    if (pollLoop)
        pollLoop->resumeAfterWrite();
}
