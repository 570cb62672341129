#include "core/device/searchplan.h"

#include "core/windowtext.h"
#include "core/params/blockread.h"
#include "core/params/fieldcodec.h"
#include "core/product/fieldroles.h"
#include "core/channel/tcpaddress.h"

namespace searchplan {

namespace {

// The line runs 8N1, 10 bits a character; timing with the 11 bits of a Modbus character
// (start, 8 data, parity, stop) keeps 10 % in reserve: 9600 baud → 872 char/s.
constexpr int bitsPerChar = 11;
// The device takes a request as complete after 3.5 characters of silence; rounded up.
constexpr int silenceChars = 4;
// Beyond the wire time: the USB adapter holds received bytes up to its 16 ms latency
// timer, a Windows timer ticks every 15.6 ms, and the sensor needs a few ms to answer.
// 100 ms covers these with room to spare; a missed device costs more than a slower search.
constexpr int turnaroundMarginMs = 100;

// From register 0 through the field; the field alone when that is more than one read carries,
// as a device refuses such a read.
ReadRequest readThrough(const FieldSpec &field)
{
    ReadRequest request;
    const int end = field.address + field.words;
    if (end <= BlockRead::maxRegistersPerRead) {
        request.quantity = quint16(end);
    } else {
        request.start = field.address;
        request.quantity = quint16(field.words);
    }
    return request;
}

} // namespace

ReadRequest searchRequest(const ProductConfig &product)
{
    const int versionIndex = fieldroles::versionFieldIndex(product);
    if (versionIndex >= 0)
        return readThrough(product.fields.at(versionIndex));
    if (!product.fields.isEmpty())
        return readThrough(product.fields.first());
    return {};
}

int answerBytes(const ReadRequest &request)
{
    return 5 + 2 * request.quantity;
}

QList<int> baudOrder(int lastUsedBaud)
{
    const QList<int> standard = fieldcodec::standardBaudRates();
    QList<int> order;
    for (int baud : {lastUsedBaud, 115200, 9600}) {
        if (standard.contains(baud) && !order.contains(baud))
            order.append(baud);
    }
    for (int baud : standard) {
        if (!order.contains(baud))
            order.append(baud);
    }
    return order;
}

bool checkAddressRange(int firstAddress, int lastAddress, QString *error)
{
    QString message;
    if (firstAddress < lowestAddress || lastAddress > highestAddress)
        message = WindowText::tr("从机地址范围应在 %1~%2 之间").arg(lowestAddress).arg(highestAddress);
    else if (firstAddress > lastAddress)
        message = WindowText::tr("起始地址 %1 大于结束地址 %2").arg(firstAddress).arg(lastAddress);
    if (message.isEmpty())
        return true;
    if (error)
        *error = message;
    return false;
}

int tryTimeoutMs(int baud, const ReadRequest &request)
{
    const qint64 bits = qint64(requestBytes + silenceChars + answerBytes(request)) * bitsPerChar;
    const qint64 wireMs = (bits * 1000 + baud - 1) / baud; // rounded up
    return int(wireMs) + turnaroundMarginMs;
}

// Rate by rate rather than address by address: a rate change closes and reopens the port,
// which costs about as much as a try at a fast rate, so rate-major needs 10 reopens where
// address-major would need one per try. It also searches the likeliest rate completely first.
Try Plan::tryAt(int index) const
{
    return {baudRates.at(index / addressCount()), firstAddress + index % addressCount()};
}

bool makePlan(const ProductConfig &product, int lastUsedBaud, int firstAddress, int lastAddress, Plan *plan,
              QString *error)
{
    if (!checkAddressRange(firstAddress, lastAddress, error))
        return false;
    plan->baudRates = baudOrder(lastUsedBaud);
    plan->firstAddress = firstAddress;
    plan->lastAddress = lastAddress;
    plan->request = searchRequest(product);
    return true;
}

void fitToPort(Plan *plan, const QString &portName)
{
    if (isTcpPortName(portName) && plan->baudRates.size() > 1)
        plan->baudRates = plan->baudRates.mid(0, 1);
}

qint64 estimatedDurationMs(const Plan &plan)
{
    qint64 total = 0;
    for (int baud : plan.baudRates)
        total += portReopenMs + qint64(plan.addressCount()) * tryTimeoutMs(baud, plan.request);
    return total;
}

QString durationText(qint64 ms)
{
    const qint64 seconds = (ms + 999) / 1000;
    if (seconds < 60)
        return WindowText::tr("约 %1 秒").arg(seconds);
    return WindowText::tr("约 %1 分 %2 秒").arg(seconds / 60).arg(seconds % 60);
}

} // namespace searchplan
