// The send box's HEX parser over any text: bytes or a reason, never both, and the bytes
// written out as the frame trace shows them read back the same.
#include "fuzzcheck.h"
#include "core/channel/serialport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    QString error;
    const QByteArray bytes = SerialPort::parseHex(text, &error);
    FUZZ_CHECK(bytes.isEmpty() != error.isEmpty());
    FUZZ_CHECK(SerialPort::parseHex(text, nullptr) == bytes);
    if (!bytes.isEmpty()) {
        FUZZ_CHECK(2 * bytes.size() <= text.size());
        FUZZ_CHECK(SerialPort::parseHex(QString::fromLatin1(bytes.toHex(' ')), nullptr) == bytes);
    }
    return 0;
}
