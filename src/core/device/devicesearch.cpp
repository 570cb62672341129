#include "core/device/devicesearch.h"

#include "core/params/fieldcodec.h"
#include "core/product/fieldroles.h"

#include <QTimer>

#include <utility>

DeviceSearch::DeviceSearch(QObject *parent) : QObject(parent)
{
    master.setTransport([this](const QByteArray &frame) { return port.write(frame) >= 0; });
    connect(&master, &ModbusRtu::frameDiscarded, this,
            [this](const QByteArray &bytes, const QString &reason, int length) {
                tryDiscards.note(bytes, reason, length);
            });
    connect(&port, &SerialPort::received, &master, &ModbusRtu::feed);
    // A failing open reports on its way, and last with the cause and its remedy: that last
    // report is the one the search ends with.
    connect(&port, &SerialPort::errorOccurred, this, [this](const QString &message) {
        if (opening)
            openFailure = message;
        else if (running)
            finish(false, message);
    });
    connect(&port, &SerialPort::stateChanged, this, [this](bool open) {
        if (running && open && std::exchange(waitingForLink, false))
            runTry();
    });
}

DeviceSearch::~DeviceSearch()
{
    // No signal may reach the owner while it is going.
    blockSignals(true);
    port.close();
}

void DeviceSearch::start(const QString &name, const ProductConfig &searched,
                         const searchplan::Plan &searchPlan)
{
    if (running) {
        emit finished(false, tr("搜索已在进行"));
        return;
    }
    product = searched;
    plan = searchPlan;
    portName = name;
    searchplan::fitToPort(&plan, name);
    tryIndex = 0;
    openBaud = 0;
    running = true;
    waitingForLink = false;
    runTry();
}

void DeviceSearch::cancel()
{
    if (running)
        finish(true, QString());
}

void DeviceSearch::runTry()
{
    if (tryIndex >= plan.tryCount()) {
        finish(false, QString());
        return;
    }
    const searchplan::Try next = plan.tryAt(tryIndex);
    QString error;
    if (!moveToRate(next.baud, &error)) {
        finish(false, error);
        return;
    }
    if (waitingForLink)
        return;
    emit progress(tryIndex, plan.tryCount(), next.baud, next.address);
    if (!running) // cancelled from the progress report
        return;
    master.setSlaveAddress(quint8(next.address));
    tryDiscards.clear();
    ModbusReply *reply = master.sendRead(plan.request.start, plan.request.quantity,
                                         searchplan::tryTimeoutMs(next.baud, plan.request));
    connect(reply, &ModbusReply::finished, this, [this, reply] { onTryFinished(*reply); });
}

// Only the reply of the try in flight finishes while the search runs: the
// next try is sent after it, and the end of the search gives it up.
void DeviceSearch::onTryFinished(const ModbusReply &reply)
{
    if (!running)
        return;
    switch (reply.result()) {
    case ModbusReply::Result::Answered:
        onAnswer(reply.values());
        return;
    case ModbusReply::Result::Exception:
        // A device that refuses the read is no sensor of this product; its try ends early.
        endTry();
        return;
    case ModbusReply::Result::Timeout:
        onSilence();
        return;
    case ModbusReply::Result::LinkLost:
        finish(false, tr("发送失败：%1").arg(portName));
        return;
    case ModbusReply::Result::Cancelled:
    case ModbusReply::Result::Pending:
        return;
    }
}

// Reopens the port at the try's rate when it differs from the open one; bytes of the
// old rate go with the old port.
bool DeviceSearch::moveToRate(int baud, QString *error)
{
    if (port.isOpen() && baud == openBaud)
        return true;
    port.close();
    master.clearBuffer();
    openBaud = baud;
    openFailure.clear();
    opening = true;
    const bool opened = port.open(portName, baud);
    opening = false;
    if (!opened) {
        *error = openFailure.isEmpty() ? tr("无法打开 %1").arg(portName) : openFailure;
        return false;
    }
    // A network link connects in the background; the search goes on once it is up.
    waitingForLink = !port.isOpen();
    return true;
}

void DeviceSearch::onAnswer(const QList<quint16> &values)
{
    const searchplan::Try current = plan.tryAt(tryIndex);
    emit found({portName, current.baud, current.address, firmwareText(values)});
    if (running)
        endTry();
}

// The master has given the read up: an answer after this belongs to no try.
void DeviceSearch::onSilence()
{
    if (tryDiscards.hasWholeFrame()) {
        const searchplan::Try current = plan.tryAt(tryIndex);
        emit strayAnswer(current.baud, current.address, tryDiscards.text());
    }
    endTry();
}

// The next try starts from the event loop, never inside the master's report of a frame.
void DeviceSearch::endTry()
{
    ++tryIndex;
    QTimer::singleShot(0, this, [this, index = tryIndex] {
        if (running && index == tryIndex)
            runTry();
    });
}

void DeviceSearch::finish(bool cancelled, const QString &error)
{
    running = false;
    waitingForLink = false;
    master.cancelRequest();
    ++tryIndex; // a queued next try finds itself outdated
    port.close();
    emit finished(cancelled, error);
}

QString DeviceSearch::firmwareText(const QList<quint16> &values) const
{
    const int versionIndex = fieldroles::versionFieldIndex(product);
    if (versionIndex < 0)
        return QString();
    const FieldSpec &version = product.fields.at(versionIndex);
    return fieldcodec::formatFieldValue(
        version, fieldcodec::decodeFieldRaw(version, values.mid(version.address - plan.request.start)));
}
