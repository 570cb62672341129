// The frame builder's number fields over any text; the first byte picks the register count
// (1 … 125). A number that is taken reads back the same in hexadecimal and in decimal; values
// that are taken are exactly count words and read back the same when written out.
#include "core/console/framebuilder.h"
#include "fuzzcheck.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace {

void checkNumber(const QString &text)
{
    quint32 value = 0;
    QString error;
    if (!parseFrameNumber(text, &value, &error)) {
        FUZZ_CHECK(!error.isEmpty());
        return;
    }
    quint32 again = 0;
    FUZZ_CHECK(parseFrameNumber(QStringLiteral("0x") + QString::number(value, 16), &again, &error));
    FUZZ_CHECK(again == value);
    FUZZ_CHECK(parseFrameNumber(QString::number(value), &again, &error));
    FUZZ_CHECK(again == value);
}

void checkValues(const QString &text, int count)
{
    QList<quint16> values;
    QString error;
    if (!parseFrameValues(text, count, &values, &error)) {
        FUZZ_CHECK(!error.isEmpty() && values.isEmpty());
        return;
    }
    FUZZ_CHECK(values.size() == count);
    QStringList written;
    for (const quint16 value : values)
        written << QString::number(value);
    QList<quint16> again;
    FUZZ_CHECK(parseFrameValues(written.join(QLatin1Char(' ')), count, &again, &error));
    FUZZ_CHECK(again == values);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int count = 1 + data[0] % 125;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), int(size - 1));
    checkNumber(text);
    checkValues(text, count);
    return 0;
}
