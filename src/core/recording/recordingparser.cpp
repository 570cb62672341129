/*
 * Turns the bytes of a recording file, fed in pieces of any size, into samples: an optional first
 * line of column titles, then rows of a fixed-layout local time and one value per column. feed
 * splits lines, carrying one cut between pieces to the next call; takeLine checks time and order,
 * and takeCells checks every cell before any value is appended. Rejected lines are counted by
 * reason, and rows past the sample limit are marked as truncated.
 */
#include "core/recording/recordingparser.h"

#include "core/recording/recording.h"
#include "core/windowtext.h"

#include <QDateTime>
#include <QStringList>
#include <QVarLengthArray>

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

constexpr qint64 msPerDay = 86400000;
constexpr qint64 msPerHour = 3600000;
const char timeHeader[] = "\xe6\x97\xb6\xe9\x97\xb4,"; // "时间," in UTF-8
const char byteOrderMark[] = "\xef\xbb\xbf";
// "yyyy-MM-dd HH:mm:ss.zzz"
constexpr int timeLength = 23;
constexpr int maxDecimals = 6;

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar.
qint64 daysFromCivil(int year, int month, int day)
{
    // Years are counted from March, so a leap day ends its year, and split into 400-year eras of
    // 146,097 days. For the epoch's first day: year 1969, era 4, yearOfEra 369, dayOfYear 306,
    // dayOfEra 135,080, and 4 × 146,097 + 135,080 − 719,468 is 0.
    year -= month <= 2;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return qint64(era) * 146097 + dayOfEra - 719468;
}

bool digitsAt(const char *text, int count, int *value)
{
    // Exactly count bytes are read, which the caller must have; a sign or space fails, and *value
    // is written only on success.
    int result = 0;
    for (int i = 0; i < count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        result = result * 10 + (c - '0');
    }
    *value = result;
    return true;
}

int daysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

} // namespace

void SkippedLines::add(SkipReason reason, qint64 lineNumber)
{
    ++total;
    ++byReason[int(reason)];
    if (firstLines.size() < linesNamed)
        firstLines.append(lineNumber);
}

QString SkippedLines::text(qint64 maxSamples) const
{
    QStringList parts;
    if (total > 0) {
        QStringList numbers;
        for (qint64 line : firstLines)
            numbers.append(QString::number(line));
        if (total > firstLines.size())
            numbers.append(QStringLiteral("…"));
        QStringList reasons;
        // reasonTexts[i] is used as the text of SkipReason value i, so its order must follow that
        // enum.
        const QString reasonTexts[] = {WindowText::tr("无法识别 %1 行"), WindowText::tr("过长 %1 行"),
                                       WindowText::tr("时间倒退 %1 行"), WindowText::tr("末行不完整 %1 行")};
        for (int i = 0; i < int(SkipReason::Count); ++i) {
            if (byReason[i] > 0)
                reasons.append(reasonTexts[i].arg(byReason[i]));
        }
        parts.append(WindowText::tr("跳过 %1 行（第 %2 行）：%3")
                         .arg(QString::number(total), numbers.join(QStringLiteral("、")),
                              reasons.join(QStringLiteral("，"))));
    }
    if (truncated)
        parts.append(WindowText::tr("文件过大，只读取了前 %1 个采样").arg(maxSamples));
    return parts.join(QStringLiteral("；"));
}

RecordingParser::RecordingParser(Recording *target, qint64 maxSamples, std::deque<Recording> *otherRuns)
    : recording(target), moreRuns(otherRuns), sampleLimit(maxSamples)
{
}

void RecordingParser::feed(const char *data, qint64 size)
{
    const char *end = data + size;
    const char *cursor = data;
    while (cursor < end && !isFull()) {
        const auto *lineEnd = static_cast<const char *>(std::memchr(cursor, '\n', std::size_t(end - cursor)));
        const char *pieceEnd = lineEnd ? lineEnd : end;
        const qint64 pieceSize = pieceEnd - cursor;
        // The common case: nothing carried and the whole line in this piece, taken from the buffer
        // without a copy.
        if (carried.isEmpty() && !carriedTooLong && lineEnd && pieceSize <= maxLineBytes) {
            takeLine(cursor, lineEnd);
        } else {
            // Past maxLineBytes the carried pieces are dropped and only the flag is kept, so an
            // endless line costs no memory.
            if (carried.size() + pieceSize > maxLineBytes) {
                carriedTooLong = true;
                carried.clear();
            } else if (!carriedTooLong) {
                carried.append(cursor, int(pieceSize));
            }
            if (lineEnd) {
                if (carriedTooLong) {
                    skipped.add(SkipReason::TooLong, ++lineNumber);
                } else {
                    const QByteArray line = carried;
                    takeLine(line.constData(), line.constData() + line.size());
                }
                carried.clear();
                carriedTooLong = false;
            }
        }
        // Carried bytes count as fed, so bytesFed is where the file's next piece starts; bytes
        // left once the parser is full are not counted.
        fed += (lineEnd ? lineEnd + 1 : end) - cursor;
        cursor = lineEnd ? lineEnd + 1 : end;
    }
}

SkippedLines RecordingParser::skippedLines() const
{
    SkippedLines result = skipped;
    // The torn last line is added to a copy, so a later feed that finishes it is not counted
    // twice.
    if ((!carried.isEmpty() || carriedTooLong) && !isFull())
        result.add(SkipReason::TornLast, lineNumber + 1);
    return result;
}

void RecordingParser::takeLine(const char *begin, const char *end)
{
    ++lineNumber;
    if (end > begin && end[-1] == '\r')
        --end;
    // Only the first line may have a byte order mark or be the header; a first line that is no
    // header is read as a row.
    if (lineNumber == 1) {
        if (end - begin >= 3 && std::memcmp(begin, byteOrderMark, 3) == 0)
            begin += 3;
        if (takeHeader(begin, end))
            return;
    }
    qint64 timeMs = 0;
    // The length is checked first, so parseTime has its 23 bytes and at least one byte follows the
    // comma.
    const bool timed = end - begin > timeLength + 1 && begin[timeLength] == ',' && parseTime(begin, &timeMs);
    if (!timed) {
        skipped.add(SkipReason::Unreadable, lineNumber);
        return;
    }
    if (timeMs < lastRowMs) {
        skipped.add(SkipReason::Backwards, lineNumber);
        return;
    }
    // samplesTaken counts values of all runs, not rows; rows past the limit are not counted as
    // skipped.
    if (samplesTaken >= sampleLimit) {
        skipped.truncated = true;
        return;
    }
    if (!takeCells(begin + timeLength + 1, end, timeMs)) {
        skipped.add(SkipReason::Unreadable, lineNumber);
        return;
    }
    lastRowMs = timeMs;
}

bool RecordingParser::takeCells(const char *begin, const char *end, qint64 timeMs)
{
    struct Cell
    {
        const char *begin;
        const char *end;
        double value;
    };
    QVarLengthArray<Cell, 16> cells;
    for (const char *cursor = begin;;) {
        const auto *comma = static_cast<const char *>(std::memchr(cursor, ',', std::size_t(end - cursor)));
        const char *cellEnd = comma ? comma : end;
        double value = 0;
        // Only a recording of several sensors has empty cells.
        const bool empty = cellEnd == cursor && columnCount > 1;
        // from_chars must take the whole cell and give a finite value, so "1.5x", "+1", " 1",
        // "nan" or "inf" make the row unreadable.
        if (!empty && (std::from_chars(cursor, cellEnd, value).ptr != cellEnd || !std::isfinite(value)))
            return false;
        // An empty cell has a null end and adds no sample: with 3 columns, "1.5,,2" adds to runs 0
        // and 2 only.
        cells.append({cursor, empty ? nullptr : cellEnd, value});
        if (!comma)
            break;
        // More cells than columns fail here, fewer below; nothing is appended before the whole row
        // has passed.
        if (cells.size() == columnCount)
            return false;
        cursor = comma + 1;
    }
    if (cells.size() != columnCount)
        return false;
    for (int i = 0; i < cells.size(); ++i) {
        Recording *run = i == 0 ? recording : moreRuns ? &(*moreRuns)[std::size_t(i - 1)] : nullptr;
        if (run && cells[i].end)
            appendValue(run, timeMs, cells[i].value, cells[i].begin, cells[i].end);
    }
    return true;
}

void RecordingParser::appendValue(Recording *run, qint64 timeMs, double value, const char *text,
                                  const char *end)
{
    run->append(timeMs, value);
    ++samplesTaken;
    const auto *point = static_cast<const char *>(std::memchr(text, '.', std::size_t(end - text)));
    // decimals only grows, to the most digits after a point, capped at maxDecimals: "3.14159265"
    // gives 6.
    if (point)
        run->decimals = qBound(run->decimals, int(end - point - 1), maxDecimals);
}

bool RecordingParser::takeHeader(const char *begin, const char *end)
{
    const auto prefix = qint64(std::strlen(timeHeader));
    if (end - begin < prefix || std::memcmp(begin, timeHeader, std::size_t(prefix)) != 0)
        return false;
    const QStringList titles =
        QString::fromUtf8(begin + prefix, int(end - begin - prefix)).split(QLatin1Char(','));
    // Each row must then have exactly this many cells; the titles after the first open runs in
    // column order.
    columnCount = int(titles.size());
    recording->valueTitle = titles.first();
    for (int i = 1; moreRuns && i < titles.size(); ++i) {
        moreRuns->emplace_back();
        moreRuns->back().valueTitle = titles[i];
    }
    return true;
}

bool RecordingParser::parseTime(const char *text, qint64 *msecsSinceEpoch)
{
    int year, month, day, hour, minute, second, ms;
    if (!digitsAt(text, 4, &year) || text[4] != '-' || !digitsAt(text + 5, 2, &month) || text[7] != '-' ||
        !digitsAt(text + 8, 2, &day) || text[10] != ' ' || !digitsAt(text + 11, 2, &hour) ||
        text[13] != ':' || !digitsAt(text + 14, 2, &minute) || text[16] != ':' ||
        !digitsAt(text + 17, 2, &second) || text[19] != '.' || !digitsAt(text + 20, 3, &ms))
        return false;
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 ||
        second > 59)
        return false;
    // The wall-clock time is counted as if it were UTC, then the local offset is subtracted: 08:30
    // local at UTC+8 gives 00:30 UTC.
    const qint64 localMs =
        daysFromCivil(year, month, day) * msPerDay + hour * msPerHour + minute * 60000 + second * 1000 + ms;
    *msecsSinceEpoch = localMs - utcOffsetMs(localMs);
    return true;
}

qint64 RecordingParser::utcOffsetMs(qint64 localMs)
{
    const qint64 hour = localMs / msPerHour;
    // The offset is cached per hour of local time, taken at that hour's wall-clock start, so one
    // hour of rows costs one lookup.
    if (hour != offsetHour) {
        const QDateTime asUtc = QDateTime::fromMSecsSinceEpoch(hour * msPerHour, Qt::UTC);
        const QDateTime local(asUtc.date(), asUtc.time(), Qt::LocalTime);
        offsetMs = qint64(local.offsetFromUtc()) * 1000;
        offsetHour = hour;
    }
    return offsetMs;
}
