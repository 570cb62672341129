#pragma once

#include "core/product/productconfig.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

// Parameter backup files: the fields as read from a device, saved as JSON to restore or
// clone them later, or as CSV for a spreadsheet; and the edits a JSON backup stands for.
//
// The JSON document:
//   { "productId": "LMV", "time": "2024-05-01T14:03:00+08:00", "firmwareVersion": "3",
//     "fields": [ { "id": "slave_addr", "name": "从机地址", "raw": [1], "value": "1" }, ... ] }
// "raw" holds the field's registers in address order, "value" the text the parameter table
// shows; an import takes "value" and checks it like a typed value.
namespace parambackup {

// Larger files are refused before they are parsed.
constexpr qint64 maxFileBytes = 1024 * 1024;

// registers: the register map from register 0, as a read of all parameters delivers it.
// time: when the registers were read; written as local time with its UTC offset.
QByteArray toJson(const ProductConfig &product, const QList<quint16> &registers, const QDateTime &time);

// UTF-8 with a byte-order mark (so a spreadsheet reads the Chinese right), a header line,
// then one line per field: id, name, registers in hex, shown value, unit.
QByteArray toCsv(const ProductConfig &product, const QList<quint16> &registers);

// Replaces the file as a whole or not at all: a full or read-only disk leaves an existing
// file untouched and no torn one. False with a message naming the file.
bool writeFile(const QString &path, const QByteArray &content, QString *error);

// False with the message when the file cannot be read, is no regular file (a FIFO, a
// device) or exceeds maxFileBytes.
bool readFile(const QString &path, QByteArray *content, QString *error);

struct ImportOptions
{
    // Cloning one device's settings to many must not give them all one address or move
    // them to another rate unasked.
    bool includeSlaveAddress = false;
    bool includeBaudRate = false;
};

// A value to put into the parameter table as the user's edit.
struct Edit
{
    int fieldIndex; // into the product's fields
    QString text;   // as in the file, trimmed
    qint32 raw;     // what the text encodes
};

struct Skipped
{
    QString fieldId;
    QString reason;
};

struct Import
{
    QString time;
    QString firmwareVersion;
    QList<Edit> edits;      // in file order
    QList<Skipped> skipped; // in file order
};

// False with one message when the document is no backup of this product; *result is then
// left alone. Fields that cannot be imported do not fail the import; they are listed in
// skipped with the reason.
bool parseBackup(const ProductConfig &product, const QByteArray &json, const ImportOptions &options,
                 Import *result, QString *error);

} // namespace parambackup
