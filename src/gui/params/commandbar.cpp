/*
 * Shows the loaded product's commands as a row of buttons and sends one to the core's slave
 * address after the user confirms it. rebuild deletes the old buttons, makes one per entry of
 * product.commands, and hides the row when there are none. Each button keeps only its index, which
 * retranslate and run look up again in product.commands, so rebuild has to follow any change of
 * that list. run checks the bus turn before asking, and the sender gets the command only after a
 * yes.
 */
#include "gui/params/commandbar.h"

#include "core/device/commandjob.h"
#include "core/device/devicecore.h"
#include "core/product/productconfig.h"
#include "core/report/eventreport.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>

CommandBar::Confirm CommandBar::messageBox()
{
    // Only an explicit Yes goes ahead; No is the default button, so any other answer counts as a
    // refusal.
    return [](QWidget *parent, const QString &title, const QString &text) {
        return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    };
}

CommandBar::CommandBar(const ProductConfig &config, DeviceCore &deviceCore, EventReport &eventReport,
                       QWidget *parentWindow)
    : QObject(parentWindow), product(config), core(deviceCore), sender(deviceCore.commands()),
      report(eventReport), window(parentWindow), row(new QWidget(parentWindow))
{
    row->setObjectName(QStringLiteral("wdgCommands"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void CommandBar::rebuild()
{
    // Deleting a widget takes it out of its layout, so after this the row holds only the buttons
    // made below.
    qDeleteAll(buttons);
    buttons.clear();
    for (int i = 0; i < product.commands.size(); ++i) {
        auto *button = new QPushButton(row);
        button->setObjectName(QStringLiteral("btnCommand%1").arg(i));
        // The index is captured by value, and run looks the command up at click time.
        connect(button, &QPushButton::clicked, this, [this, i] { run(i); });
        row->layout()->addWidget(button);
        buttons.append(button);
    }
    // A product without commands leaves the row hidden instead of as an empty strip.
    row->setVisible(!buttons.isEmpty());
    retranslate();
}

void CommandBar::retranslate()
{
    for (int i = 0; i < buttons.size(); ++i) {
        const CommandSpec &command = product.commands.at(i);
        buttons.at(i)->setText(ProductConfig::literalActionText(command.shownName()));
        buttons.at(i)->setToolTip(tr("写入寄存器 %1 = %2").arg(command.address).arg(command.value));
    }
}

void CommandBar::run(int index)
{
    // value() gives a default CommandSpec for an index outside the list instead of failing.
    const CommandSpec command = product.commands.value(index);
    // The turn is checked first, so the user is never asked about a command the bus would refuse
    // now.
    const QString refused = core.turn().refusal(BusTurn::Kind::Command);
    if (!refused.isEmpty()) {
        report.reportError(refused);
        return;
    }
    const QString question = tr("向从机 %1 发送命令「%2」？\n将写入寄存器 %3 = %4。")
                                 .arg(core.slaveAddress())
                                 .arg(command.shownName())
                                 .arg(command.address)
                                 .arg(command.value);
    // The port may have closed while the question was open: the sender refuses then.
    if (askUser(window, tr("发送命令"), question))
        sender.send(command, quint8(core.slaveAddress()));
}
