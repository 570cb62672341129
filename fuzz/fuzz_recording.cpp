// The recording reader over any bytes, fed whole and in two pieces: the same samples
// in every run and the same skipped lines either way, times never going backwards,
// never more samples than the limit, and in a file of one value column every line
// either a sample, the header or skipped (with several sensors a row may leave a
// cell empty).
#include "core/recording/recording.h"
#include "core/recording/recordingparser.h"
#include "fuzzcheck.h"

#include <cstddef>
#include <cstdint>
#include <deque>

namespace {

constexpr qint64 maxSamples = 64;

struct Read
{
    Recording recording;
    std::deque<Recording> otherRuns;
    SkippedLines skipped;
};

void readInPieces(Read *read, const char *data, qint64 size, qint64 split)
{
    RecordingParser parser(&read->recording, maxSamples, &read->otherRuns);
    parser.feed(data, split);
    parser.feed(data + split, size - split);
    read->skipped = parser.skippedLines();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto *text = reinterpret_cast<const char *>(data);
    const auto length = qint64(size);
    Read whole;
    Read pieces;
    readInPieces(&whole, text, length, 0);
    readInPieces(&pieces, text, length, size > 0 ? qint64(data[0]) % (length + 1) : 0);

    FUZZ_CHECK(whole.skipped.total == pieces.skipped.total);
    FUZZ_CHECK(whole.skipped.firstLines == pieces.skipped.firstLines);
    FUZZ_CHECK(whole.otherRuns.size() == pieces.otherRuns.size());
    for (size_t run = 0; run <= whole.otherRuns.size(); ++run) {
        const Recording &a = run == 0 ? whole.recording : whole.otherRuns[run - 1];
        const Recording &b = run == 0 ? pieces.recording : pieces.otherRuns[run - 1];
        FUZZ_CHECK(a.size() == b.size());
        FUZZ_CHECK(a.size() <= maxSamples);
        for (qsizetype i = 0; i < a.size(); ++i) {
            FUZZ_CHECK(a.timeAt(i) == b.timeAt(i));
            FUZZ_CHECK(a.valueAt(i) == b.valueAt(i));
            FUZZ_CHECK(i == 0 || a.timeAt(i) >= a.timeAt(i - 1));
        }
    }
    qint64 lines = 0;
    for (size_t i = 0; i < size; ++i)
        lines += data[i] == '\n';
    if (size > 0 && data[size - 1] != '\n')
        ++lines;
    if (!whole.skipped.truncated) {
        FUZZ_CHECK(whole.recording.size() + whole.skipped.total <= lines);
        if (whole.otherRuns.empty())
            FUZZ_CHECK(whole.recording.size() + whole.skipped.total + 1 >= lines);
    }
    if (!whole.recording.isEmpty()) {
        const ValueSpan span = whole.recording.span(0, whole.recording.size());
        FUZZ_CHECK(!span.empty && span.min <= span.max);
    }
    return 0;
}
