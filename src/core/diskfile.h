#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Files a user names: read only when they are what they claim to be, replaced
// only by content that reached the disk whole.
namespace diskfile {

// Opens the file read-only when it is a regular file once links are followed.
// A FIFO named "x.json" would block the open until a writer comes, and a device
// never ends; neither is opened for reading, and the open itself never waits.
// False with *reason: the system's text, or that the file is no regular file.
bool openRegular(QFile *file, const QString &path, QString *reason);

// Writes content to a new file beside path and puts it in place of path only
// when every byte was written: a full or read-only disk leaves an existing
// file as it was. False with *reason, the system's text.
bool replaceWhole(const QString &path, const QByteArray &content, QString *reason);

} // namespace diskfile
