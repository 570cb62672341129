#pragma once

#include "core/product/productconfig.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

// Reading the typed values of the frame builder. Each parser returns false and
// sets the error text (the message shown to the user) when it refuses the text.

// One number: decimal, "0x"/"0X" hexadecimal (unsigned 32-bit), or negative
// decimal down to −2147483648, stored as its 32-bit two's complement. The
// caller decides which range it accepts.
bool parseFrameNumber(const QString &text, quint32 *value, QString *error);

// The register values of a write-multiple request: count values separated by
// blanks, commas or semicolons (also full-width "，" "；"), each −32768 … 65535
// and stored as 16 bits; or, for count 2, one 32-bit number split high word first.
bool parseFrameValues(const QString &text, int count, QList<quint16> *values, QString *error);

// "<name>  0x1E" for a one-word field, "<name>  0x1E-0x1F" for a two-word field.
QString frameRegisterItemText(const FieldSpec &field);

// What the frame builder's fields say: function 3 reads count registers,
// 6 writes the one value of valueText, 16 writes count values of valueText.
struct FrameRequest
{
    quint8 slave = 1;
    int function = 3;
    quint16 address = 0;
    int count = 1;
    QString valueText;
};

// The request with its CRC; empty with the error text set when the values are refused.
QByteArray buildFrame(const FrameRequest &request, QString *error);
