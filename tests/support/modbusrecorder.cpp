/*
 * Subscribes to six signals of a ModbusRtu master and appends one text line per emission to
 * events, so the list keeps the order in which the master emitted them. Frames are written as
 * upper-case hex pairs separated by spaces.
 */
#include "support/modbusrecorder.h"

#include "core/modbus/modbusrtu.h"

namespace {

// toHex(' ') puts a space between the pairs and toUpper capitalises them: bytes 0x01 0xAB become
// "01 AB".
QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

} // namespace

// The recorder is parented to the master, so it and its connections go away with it.
ModbusRecorder::ModbusRecorder(ModbusRtu &rtu) : QObject(&rtu)
{
    connect(&rtu, &ModbusRtu::frameReceived, this,
            [this](const QByteArray &frame) { events << QStringLiteral("frame ") + hex(frame); });
    connect(&rtu, &ModbusRtu::registersRead, this, [this](quint16 start, const QList<quint16> &values) {
        QString line = QStringLiteral("read %1:").arg(start);
        // A start of 0 with the values 42 and 7 gives "read 0: 42 7".
        for (const quint16 value : values)
            line += QLatin1Char(' ') + QString::number(value);
        events << line;
    });
    connect(&rtu, &ModbusRtu::writeSingleDone, this, [this](quint16 reg, quint16 value) {
        events << QStringLiteral("single %1 %2").arg(reg).arg(value);
    });
    connect(&rtu, &ModbusRtu::writeMultipleDone, this, [this](quint16 start, quint16 count) {
        events << QStringLiteral("multiple %1 %2").arg(start).arg(count);
    });
    connect(&rtu, &ModbusRtu::exceptionReceived, this,
            [this](quint8 function, quint8 code, const QByteArray &frame) {
                events << QStringLiteral("exception %1 %2 %3").arg(function).arg(code).arg(hex(frame));
            });
    connect(&rtu, &ModbusRtu::frameDiscarded, this, [this](const QByteArray &frame, const QString &reason) {
        events << QStringLiteral("discard %1 | %2").arg(hex(frame), reason);
    });
}
