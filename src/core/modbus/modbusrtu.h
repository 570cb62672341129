#pragma once

#include "core/modbus/modbusanswer.h"
#include "core/modbus/modbusreply.h"

#include <QBasicTimer>
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

// One Modbus RTU master: builds requests for one slave address, remembers
// the request it is waiting for, and turns the received byte stream into
// checked frames. Values are announced only for the answer to that request;
// every other frame is discarded with a reason, or passed over quietly when
// it answers a fellow master's request. Never touches the port itself.
class ModbusRtu : public QObject
{
    Q_OBJECT
public:
    explicit ModbusRtu(QObject *parent = nullptr);

    // How a request reaches the line; false when the write failed (the
    // channel reports why).
    using Transport = std::function<bool(const QByteArray &frame)>;
    void setTransport(Transport transport);
    static constexpr int defaultTimeoutMs = 1000;
    // How long a sent request waits for its answer.
    void setTimeoutMs(int ms) { answerTimeoutMs = ms; }
    int timeoutMs() const { return answerTimeoutMs; }

    // Each send builds its request (or takes the bytes given, as adoptRequest
    // does), makes it the outstanding one, hands it to the transport and
    // returns its reply. A request that could not be written finishes as a
    // lost link once control is back in the event loop; an answer after the
    // timeout is discarded like any late answer. sendRaw returns nullptr,
    // and sends nothing, for bytes that are no request this master tracks.
    // A timeout of 0 or less means the master's own (timeoutMs()).
    ModbusReply *sendRead(quint16 start, quint16 count, int timeoutMs = 0);
    ModbusReply *sendWriteSingle(quint16 reg, quint16 value, int timeoutMs = 0);
    ModbusReply *sendWriteMultiple(quint16 start, const QList<quint16> &values, int timeoutMs = 0);
    ModbusReply *sendRaw(const QByteArray &bytes, int timeoutMs = 0);
    // The link went down: the reply waiting finishes as a lost link.
    void linkLost();

    void setSlaveAddress(quint8 address);
    quint8 slaveAddress() const;

    // The silence of 3.5 characters (11 bits each) that ends a frame on the
    // line, in whole ms rounded up: 1.75 ms above 19200 baud, as the RTU
    // framing fixes it for fast lines.
    static int frameGapMs(int baud);

    // CRC-16/MODBUS (init 0xFFFF, reflected polynomial 0xA001, no final XOR).
    static quint16 crc16(const QByteArray &data);
    // The bytes followed by their CRC, low byte first.
    static QByteArray appendCrc(const QByteArray &data);
    // The frame ends in the CRC of the bytes before it.
    static bool crcHolds(const QByteArray &frame);

    // Each builder makes its request the outstanding one and empties the
    // receive buffer: leftovers of an earlier exchange cannot answer it.
    QByteArray buildReadHoldingRegisters(quint16 start, quint16 count);
    QByteArray buildWriteSingleRegister(quint16 reg, quint16 value);
    QByteArray buildWriteMultipleRegisters(quint16 start, const QList<quint16> &values);
    // Bytes made elsewhere (typed by hand, say) become the outstanding request
    // as if built here, when they are one of the requests above, for a slave
    // that answers (not the broadcast address 0), with a correct CRC and the
    // length the function fixes. False, and nothing changes, otherwise.
    bool adoptRequest(const QByteArray &bytes);
    // The request that bytes are, as adoptRequest takes it; none when they are no such request.
    static ModbusRequest requestIn(const QByteArray &bytes);

    bool isWaiting() const { return outstanding.isSet(); }
    const ModbusRequest &outstandingRequest() const { return outstanding; }
    // The request timed out or was given up: an answer arriving later is
    // discarded, and its reply finishes as cancelled.
    void cancelRequest();
    // The reason given for bytes whose checksum is wrong.
    static QString crcFailedReason();
    // Whether this valid frame is the answer to the outstanding request.
    bool isAnsweredBy(const QByteArray &frame) const;

    // The other masters fed the same bytes. A frame that answers one of
    // their requests is theirs: it passes here without a discard.
    void setFellowMasters(const QList<const ModbusRtu *> &masters);

    // A run of skipped bytes is reported by its length and only this many of
    // its first bytes: a flood of noise must not become megabytes of hex.
    static constexpr int reportedDiscardBytes = 64;

    void feed(const QByteArray &data);
    void clearBuffer();
    int bufferedBytes() const { return rxBuffer.size() - rxOffset; }

protected:
    void timerEvent(QTimerEvent *event) override;

signals:
    void registersRead(quint16 startReg, QList<quint16> values);
    void writeSingleDone(quint16 reg, quint16 value);
    void writeMultipleDone(quint16 startReg, quint16 count);
    void exceptionReceived(quint8 function, quint8 code, QByteArray rawFrame);
    // The answer to this master's request, before the specific signal.
    void frameReceived(QByteArray rawFrame);
    // The device at slave answered this master's request in time. A late
    // answer (after the request timed out or was given up) and a frame that
    // answers nothing are no sign of life.
    void signOfLife(quint8 slave);
    // Bytes that form no valid frame, one report per run and feed with the
    // first reportedDiscardBytes of them; and valid frames that answer no
    // request on the bus, whole (at most 260 bytes). length: all the bytes.
    void frameDiscarded(QByteArray rawFrame, QString reason, int length);
    // A request became the outstanding one (it is about to be sent).
    void requestStarted();
    // A request is handed to the transport now, by one of the sends.
    void sending(QByteArray frame);
    // The outstanding request was given up unanswered.
    void requestCancelled();
    // Received bytes that never completed a frame, dropped by clearBuffer.
    void unparsedBytesDropped(int count);

private:
    ModbusReply *send(const QByteArray &frame, int timeoutMs);
    void startAnswerDeadline(int timeoutMs);
    void armAnswerTimer(qint64 untilMs);
    void giveUpPending(ModbusReply::Result result);
    void finishPending(ModbusReply::Result result);
    QByteArray startRequest(const ModbusRequest &request, const QByteArray &frame);
    void makeOutstanding(const ModbusRequest &request);
    QByteArray requestHeader(quint8 function, quint16 first, quint16 second) const;
    bool parseNextFrame();
    int frameLengthAtFront(bool *worthWaiting) const;
    bool crcMatches(int length) const;
    bool anyoneWaiting() const;
    void skipByte();
    void reportSkippedBytes();
    void compactBuffer();
    void acceptFrame(const QByteArray &frame);
    bool answersFellow(const QByteArray &frame) const;
    QString discardReason(const QByteArray &frame) const;
    void dispatch(const QByteArray &frame, const ModbusRequest &answered);

    quint8 slaveAddr = 1;
    QByteArray rxBuffer;
    int rxOffset = 0;   // bytes at the front of rxBuffer already consumed
    QByteArray skipped; // the first reportedDiscardBytes of the run
    int skippedCount = 0;
    QString skippedReason;
    ModbusRequest outstanding;
    QList<const ModbusRtu *> fellows;
    Transport transport;
    int answerTimeoutMs = defaultTimeoutMs;
    // The answer's deadline on clock, -1 when no answer is awaited. The timer
    // is not stopped when an answer comes: at a read every few milliseconds,
    // arming and disarming it per request would cost more than the read. It
    // fires at the deadline it was armed for and is armed again for a later one.
    QElapsedTimer clock;
    qint64 answerDeadlineMs = -1;
    qint64 timerArmedUntilMs = -1;
    QBasicTimer answerTimer;
    QPointer<ModbusReply> pending;
};
