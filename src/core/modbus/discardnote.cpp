/*
 * Records one discard per wait. A frame with a valid CRC replaces an earlier run of noise and is
 * then never replaced, while noise is kept only when nothing was noted yet.
 */
#include "core/modbus/discardnote.h"

#include "core/windowtext.h"
#include "core/modbus/modbusanswer.h"
#include "core/modbus/modbusrtu.h"

namespace {

// A frame with its own correct CRC: sent by some device, not line noise.
bool isWholeFrame(const QByteArray &bytes)
{
    return bytes.size() >= modbusanswer::exceptionLength && ModbusRtu::crcHolds(bytes);
}

} // namespace

void DiscardNote::clear()
{
    *this = DiscardNote();
}

void DiscardNote::note(const QByteArray &bytes, const QString &why, int length)
{
    if (wholeFrame || why.isEmpty())
        return;
    const bool whole = isWholeFrame(bytes);
    if (!isEmpty() && !whole)
        return;
    frame = bytes.left(shownBytes);
    // A 100-byte discard keeps its first 64 bytes and counts 100, so text() adds the total.
    byteCount = qMax(length, bytes.size());
    reason = why;
    wholeFrame = whole;
}

QString DiscardNote::text() const
{
    if (isEmpty())
        return QString();
    QString shown = QString::fromLatin1(frame.toHex(' ').toUpper());
    if (byteCount > frame.size())
        shown += WindowText::tr(" …（共 %1 字节）").arg(byteCount);
    return WindowText::tr("丢弃数据帧（%1）：%2").arg(reason, shown);
}
