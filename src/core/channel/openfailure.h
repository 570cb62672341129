#pragma once

#include <QSerialPort>
#include <QString>

// Why a port did not open, in words a technician acts on. The platform's own
// text ("Permission denied", "Device or resource busy", ...) is kept beside it.
namespace openfailure {

enum class Cause { NotFound, NoPermission, Busy, Other };

// Qt reports a refused lock, EBUSY and EACCES all as PermissionError; whether
// this user may read and write the device file tells them apart.
Cause causeOf(QSerialPort::SerialPortError error, bool deviceExists, bool deviceAccessible);

// Who reads the explanations: the window's user, who has its buttons, or
// someone at a command line, who has none. One per process; the window by default.
enum class Audience { Window, CommandLine };
void setAudience(Audience audience);

// The explanation with the likely fix; empty for Other.
QString explanation(Cause cause);

// "打开 %1 失败：%2", followed by " —— " and the explanation when there is one.
QString message(const QString &portName, const QString &platformText, Cause cause);

} // namespace openfailure
