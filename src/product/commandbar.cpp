/*
 * Turns each command of the loaded product into a button on a row widget. A click checks for
 * refusals, asks the user through the replaceable Confirm function, checks again, then sends one
 * single-register write through the master and starts a one-second single-shot timer. pendingIndex
 * holds the command awaiting its echo. The echo, the timeout, a master exception, a port close and
 * rebuild all end it through endPending, which resets the index and stops the timer.
 */
#include "product/commandbar.h"

#include "app/messagelog.h"
#include "modbus/modbusrtu.h"
#include "product/productconfig.h"
#include "serial/serialport.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

namespace {
// As long as a write step of the batch waits for its confirmation.
constexpr int echoTimeoutMs = 1000;
} // namespace

// The default Confirm is a Yes/No question box with No as the default button, so only an explicit
// Yes returns true.
CommandBar::Confirm CommandBar::messageBox()
{
    return [](QWidget *parent, const QString &title, const QString &text) {
        return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    };
}

// The row widget is parented to the window and the timer to the bar, so Qt deletes both with their
// parents.
CommandBar::CommandBar(const ProductConfig &config, Links commandLinks, QWidget *parentWindow)
    : QObject(parentWindow), product(config), links(std::move(commandLinks)), window(parentWindow),
      row(new QWidget(parentWindow)), echoTimer(new QTimer(this))
{
    row->setObjectName(QStringLiteral("wdgCommands"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    echoTimer->setSingleShot(true);
    connect(echoTimer, &QTimer::timeout, this, &CommandBar::onTimeout);
    connect(&links.master, &ModbusRtu::writeSingleDone, this, &CommandBar::onEcho);
    // The window reports the exception itself; the command is over.
    connect(&links.master, &ModbusRtu::exceptionReceived, this, [this] { endPending(); });
    // Closing the port abandons a pending command; because pendingIndex is then -1, a late echo is
    // ignored.
    connect(&links.port, &SerialPort::stateChanged, this, [this](bool open) {
        if (!open)
            endPending();
    });
    rebuild();
}

void CommandBar::rebuild()
{
    // The buttons belong to the row and are deleted here. The pending state is ended because its
    // index points into the command list of the product that was loaded before.
    qDeleteAll(buttons);
    buttons.clear();
    endPending();
    for (int i = 0; i < product.commands.size(); ++i) {
        auto *button = new QPushButton(row);
        button->setObjectName(QStringLiteral("btnCommand%1").arg(i));
        // The lambda captures the index, not the command; run looks the command up again when the
        // button is clicked.
        connect(button, &QPushButton::clicked, this, [this, i] { run(i); });
        row->layout()->addWidget(button);
        buttons.append(button);
    }
    row->setVisible(!buttons.isEmpty());
    retranslate();
}

void CommandBar::retranslate()
{
    for (int i = 0; i < buttons.size(); ++i) {
        const CommandSpec &command = product.commands.at(i);
        buttons.at(i)->setText(command.shownName());
        buttons.at(i)->setToolTip(tr("写入寄存器 %1 = %2").arg(command.address).arg(command.value));
    }
}

QString CommandBar::refusal() const
{
    // The checks run in this order and the first one that fails gives the message, so a closed
    // port is reported even during a batch write.
    if (!links.port.isOpen())
        return tr("串口未打开，无法写入");
    if (links.batchWriteBusy())
        return tr("上一批参数还在写入，请等写完再点");
    if (links.master.isWaiting())
        return tr("设备正忙：上一个请求还在等待应答，请稍后再发命令");
    return QString();
}

void CommandBar::run(int index)
{
    // QList::value gives a default CommandSpec for an index out of range; the copy is kept across
    // the modal question.
    const CommandSpec command = product.commands.value(index);
    QString refused = refusal();
    if (refused.isEmpty()) {
        const QString question = tr("向从机 %1 发送命令「%2」？\n将写入寄存器 %3 = %4。")
                                     .arg(links.slaveAddress->value())
                                     .arg(command.shownName())
                                     .arg(command.address)
                                     .arg(command.value);
        if (!askUser(window, tr("发送命令"), question))
            return;
        // The port may have closed while the question was open.
        refused = refusal();
    }
    if (!refused.isEmpty()) {
        links.log.reportError(refused);
        return;
    }
    links.master.setSlaveAddress(quint8(links.slaveAddress->value()));
    const QByteArray frame = links.master.buildWriteSingleRegister(command.address, command.value);
    links.log.logFrame(true, frame);
    // On a failed write the master's request is cancelled and pendingIndex stays unchanged, so no
    // timer runs for a frame that was never sent.
    if (links.port.write(frame) < 0) {
        links.master.cancelRequest();
        links.log.reportError(tr("命令「%1」发送失败").arg(command.shownName()));
        return;
    }
    pendingIndex = index;
    echoTimer->start(echoTimeoutMs);
}

// The master passes on only the echo of its own outstanding write.
void CommandBar::onEcho(quint16 reg, quint16 value)
{
    // The echo must match both the register and the value: for a command with address 10 and value
    // 3, (10, 3) is accepted and (10, 4) is ignored.
    const CommandSpec command = product.commands.value(pendingIndex);
    if (pendingIndex < 0 || reg != command.address || value != command.value)
        return;
    endPending();
    const QString done = tr("写入成功：%1 = %2").arg(command.shownName()).arg(value);
    links.log.appendLog(done);
    links.log.showStatus(done, false);
}

void CommandBar::onTimeout()
{
    if (pendingIndex < 0)
        return;
    // The command is taken before endPending clears the index it is looked up by.
    const CommandSpec command = product.commands.value(pendingIndex);
    endPending();
    // Unless another feature has sent a request since, an echo after this is not awaited.
    const ModbusRequest &waiting = links.master.outstandingRequest();
    // 0x06 is the Modbus write-single-register function. The outstanding request is cancelled only
    // when it is still this command's write.
    if (waiting.function == 0x06 && waiting.start == command.address && waiting.value == command.value)
        links.master.cancelRequest();
    links.log.reportError(tr("写入「%1」超时：1 秒内没有收到设备确认或回读").arg(command.shownName()));
}

void CommandBar::endPending()
{
    pendingIndex = -1;
    echoTimer->stop();
}
