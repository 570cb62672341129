#pragma once

#include <QObject>
#include <QStringList>

class ModbusRtu;

// Writes down every signal of a master as one line of text, in the order
// emitted, so a test compares whole sequences:
//   "frame 01 03 02 00 2A 39 9B", "read 0: 42", "single 5 2", "multiple 26 2",
//   "exception 3 2 01 83 02 C0 F1", "discard 0A | 未知功能码 0x2b"
class ModbusRecorder : public QObject
{
    Q_OBJECT
public:
    explicit ModbusRecorder(ModbusRtu &rtu);

    QStringList events;
};
