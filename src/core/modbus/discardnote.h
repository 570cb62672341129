#pragma once

#include <QByteArray>
#include <QString>

// Keeps, while a request waits, the discarded bytes that best explain why no
// answer came: the first whole frame that answered no request (another
// slave's answer, or one that does not fit the request), else the first run
// of bytes that formed no frame. Its text reads like the window's discard
// line, so both faces name a mismatch alike.
class DiscardNote
{
public:
    // Bytes of a discard shown in the text; the rest is cut off.
    static constexpr int shownBytes = 64;

    void clear();
    // For ModbusRtu::frameDiscarded: bytes are the first of the discard's length.
    void note(const QByteArray &bytes, const QString &why, int length);
    bool isEmpty() const { return reason.isEmpty(); }
    // A frame with its own correct CRC was among the discards: some device sent it.
    bool hasWholeFrame() const { return wholeFrame; }
    // "丢弃数据帧（reason）：bytes"; empty when nothing was discarded.
    QString text() const;

private:
    QByteArray frame;
    QString reason;
    int byteCount = 0;
    bool wholeFrame = false;
};
