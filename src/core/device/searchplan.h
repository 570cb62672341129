#pragma once

#include "core/product/productconfig.h"

#include <QList>
#include <QString>
#include <QtGlobal>

// The plan of a device search: which baud rates and slave addresses are tried, in which
// order, how long each try waits and how long the whole search can take. Only decisions;
// the search itself sends the request below and lets the master judge the answers.
namespace searchplan {

// The one request of every try, a read of the product's first registers: from register 0
// through its firmware version field (so that each find shows its version), or through its
// first field when it has no version field; that field alone when it lies beyond the 125
// registers of one read. The search only ever reads.
struct ReadRequest
{
    quint8 function = 0x03;
    quint16 start = 0;
    quint16 quantity = 1;
};

ReadRequest searchRequest(const ProductConfig &product);

// Address, function, start and quantity, CRC.
constexpr int requestBytes = 8;
// Address, function, byte count, the registers, CRC.
int answerBytes(const ReadRequest &request);

// The last used rate first, then 115200 and 9600, then the other standard rates slowest
// first; each once. A last used rate that is not a standard rate is not tried.
QList<int> baudOrder(int lastUsedBaud);

// 1–247 are the addresses a Modbus slave may take; 248–255 are reserved, and 0 is the
// broadcast that every device obeys without answering.
constexpr int defaultFirstAddress = 1;
constexpr int defaultLastAddress = 247;
constexpr int lowestAddress = 1;
constexpr int highestAddress = 247;

// False with the message when the range cannot be searched.
bool checkAddressRange(int firstAddress, int lastAddress, QString *error);

// How long one try at this rate waits for the answer before the next address.
int tryTimeoutMs(int baud, const ReadRequest &request);

// Estimated cost of closing and reopening the port at another rate.
constexpr int portReopenMs = 100;

struct Try
{
    int baud;
    int address;
};

struct Plan
{
    QList<int> baudRates;
    int firstAddress = defaultFirstAddress;
    int lastAddress = defaultLastAddress;
    ReadRequest request;

    int addressCount() const { return lastAddress - firstAddress + 1; }
    int tryCount() const { return baudRates.size() * addressCount(); }
    // Tries go rate by rate: every address at one rate, then the next rate.
    Try tryAt(int index) const;
};

// False with the message of checkAddressRange; *plan is then left alone.
bool makePlan(const ProductConfig &product, int lastUsedBaud, int firstAddress, int lastAddress, Plan *plan,
              QString *error);

// A network serial server has no rate of its own on this side: one pass at the first rate.
void fitToPort(Plan *plan, const QString &portName);

// The longest the search can take: every try waits its full timeout, plus one reopen per
// rate. A device that answers ends its try early.
qint64 estimatedDurationMs(const Plan &plan);

// "约 %1 秒" or "约 %1 分 %2 秒", whole seconds rounded up.
QString durationText(qint64 ms);

} // namespace searchplan
