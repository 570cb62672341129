#pragma once

#include "core/product/productconfig.h"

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
