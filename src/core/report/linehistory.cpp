/*
 * Keeps a capped history of log lines as length-prefixed UTF-8 records in an open byte array;
 * every 256 records are compressed into a sealed block. Dropping the oldest line removes its
 * record only while no block is sealed. Otherwise it counts lines to skip in the first sealed
 * block and frees that block once all 256 are skipped. Reading decompresses the sealed blocks in
 * order, skips the counted lines in the first, then decodes the open array.
 */
#include "core/report/linehistory.h"

#include <cstring>

namespace cappedlog {

namespace {

// Each line is its UTF-8 length, then its bytes: a line may hold any character.
void appendRecord(QByteArray &block, const QString &line)
{
    const QByteArray utf8 = line.toUtf8();
    const quint32 length = quint32(utf8.size());
    block.append(reinterpret_cast<const char *>(&length), sizeof length);
    block.append(utf8);
}

int recordEnd(const QByteArray &block, int offset)
{
    quint32 length = 0;
    std::memcpy(&length, block.constData() + offset, sizeof length);
    return offset + int(sizeof length) + int(length);
}

void decodeRecords(const QByteArray &block, int skipped, QStringList &into)
{
    // skipped counts down once per record, so only records after the first skipped ones are
    // appended.
    for (int offset = 0; offset < block.size(); --skipped) {
        const int end = recordEnd(block, offset);
        const int start = offset + int(sizeof(quint32));
        if (skipped <= 0)
            into.append(QString::fromUtf8(block.constData() + start, end - start));
        offset = end;
    }
}

} // namespace

void LineHistory::append(const QString &line)
{
    appendRecord(open, line);
    ++openLines;
    ++count;
    if (openLines == linesPerBlock) {
        QByteArray block = qCompress(open);
        block.squeeze(); // the compressor reserves room for the uncompressed size
        sealed.push_back(std::move(block));
        open.clear();
        openLines = 0;
    }
    while (count > cap)
        dropOldest();
}

void LineHistory::dropOldest()
{
    --count;
    if (sealed.empty()) {
        // With no sealed block the oldest line is the open array's first record, cut out by its
        // length prefix.
        open.remove(0, recordEnd(open, 0));
        --openLines;
    } else if (++skippedInFirst == linesPerBlock) {
        sealed.pop_front();
        skippedInFirst = 0;
    }
}

QStringList LineHistory::lines() const
{
    QStringList decoded;
    decoded.reserve(count);
    int skipped = skippedInFirst;
    for (const QByteArray &block : sealed) {
        decodeRecords(qUncompress(block), skipped, decoded);
        skipped = 0;
    }
    decodeRecords(open, 0, decoded);
    return decoded;
}

} // namespace cappedlog
