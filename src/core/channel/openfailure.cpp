/*
 * Turns a failed serial open into a message a technician can act on. causeOf sorts Qt's error,
 * together with what the device file shows, into a Cause. explanation gives the likely fix for
 * that Cause, worded for the process's audience, and message joins the port, the platform's text
 * and that fix. The audience is one process-wide setting read at each call, so setAudience must
 * run before the first message that should use it.
 */
#include "core/channel/openfailure.h"

#include "core/windowtext.h"

#include <QCoreApplication>

namespace openfailure {

namespace {
Audience readers = Audience::Window;
} // namespace

void setAudience(Audience audience)
{
    readers = audience;
}

Cause causeOf(QSerialPort::SerialPortError error, bool deviceExists, bool deviceAccessible)
{
    // A device file that is gone means NotFound, whatever error Qt gave.
    if (error == QSerialPort::DeviceNotFoundError || !deviceExists)
        return Cause::NotFound;
    if (error == QSerialPort::PermissionError)
        return deviceAccessible ? Cause::Busy : Cause::NoPermission;
    return Cause::Other;
}

QString explanation(Cause cause)
{
    switch (cause) {
    case Cause::NotFound:
        if (readers == Audience::CommandLine)
            return WindowText::tr("找不到这个串口：USB-485 可能已拔出，或串口名写错了；插好后再试，"
                                  "用 lmv-cli ports 列出串口，或检查给出的路径");
        return WindowText::tr(
            "找不到这个串口：USB-485 可能已拔出，或串口名写错了；插好后点「刷新」，或检查输入的路径");
    case Cause::NoPermission:
        return WindowText::tr(
            "当前用户没有读写这个串口的权限：执行 sudo usermod -aG dialout $USER 后注销并重新登录，"
            "或为该设备添加 udev 规则（如 KERNEL==\"ttyUSB[0-9]*\", TAG+=\"uaccess\"）");
    case Cause::Busy:
        return WindowText::tr("串口正被其他程序占用（串口助手、另一个上位机等）：关掉它后再打开");
    case Cause::Other:
        break;
    }
    return QString();
}

QString message(const QString &portName, const QString &platformText, Cause cause)
{
    const QString failed = WindowText::tr("打开 %1 失败：%2").arg(portName, platformText);
    const QString why = explanation(cause);
    return why.isEmpty() ? failed : QStringLiteral("%1 —— %2").arg(failed, why);
}

} // namespace openfailure
