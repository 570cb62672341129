#include "gui/connection/porttoolbar.h"

#include "core/channel/serialport.h"
#include "core/channel/tcpaddress.h"
#include "core/device/deviceconnection.h"
#include "core/device/devicecore.h"
#include "core/params/fieldcodec.h"
#include "core/windowtext.h"
#include "gui/connection/devicesearchdialog.h"
#include "gui/messagelog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

namespace {
QString listedPortText(const SerialPort::PortListing &listed)
{
    return listed.description.isEmpty() ? listed.name
                                        : QStringLiteral("%1 — %2").arg(listed.name, listed.description);
}
} // namespace

PortToolbar::PortToolbar(const Widgets &widgets, DeviceCore &deviceCore, MessageLog *messageLog,
                         QWidget *parentWindow)
    : QObject(parentWindow), ui(widgets), core(deviceCore), port(core.serialPort()),
      connection(core.connection()), log(messageLog), window(parentWindow), label(new QLabel(parentWindow))
{
    fillBaudList();
    label->setMinimumWidth(300);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    followLink();
    setUpPortBox();
}

void PortToolbar::fillBaudList()
{
    ui.cmbBaud->clear();
    for (int rate : fieldcodec::standardBaudRates())
        ui.cmbBaud->addItem(QString::number(rate), rate);
}

// The rate box and the address box show the core's values and ask the core
// to change them; the core's own changes (a reopen at another rate, a baud
// switch's fallback, a followed address) show in them.
void PortToolbar::followLink()
{
    // A failed network attempt ends the connecting look.
    connect(&port, &SerialPort::errorOccurred, this, [this] { updateOpenButton(port.isOpen()); });
    connect(&connection, &DeviceConnection::openStateChanged, this, &PortToolbar::onLinkOpenStateChanged);
    connect(&connection, &DeviceConnection::connectionChanged, this, &PortToolbar::showConnection);
    ui.spnSlaveAddr->setValue(core.slaveAddress());
    connect(ui.spnSlaveAddr, qOverload<int>(&QSpinBox::valueChanged), &core, &DeviceCore::setSlaveAddress);
    connect(&core, &DeviceCore::slaveAddressChanged, ui.spnSlaveAddr, &QSpinBox::setValue);
    selectBaudItem(core.baudRate());
    connect(ui.cmbBaud, qOverload<int>(&QComboBox::currentIndexChanged), &core, [this](int index) {
        core.setBaudRate(ui.cmbBaud->itemData(index).toInt());
        // The open port keeps its rate.
        selectBaudItem(core.baudRate());
    });
    connect(&core, &DeviceCore::baudRateChanged, this, &PortToolbar::selectBaudItem);
}

// A rate outside the list leaves the box on its item; the core still opens
// at its own rate.
void PortToolbar::selectBaudItem(int baud)
{
    const int index = ui.cmbBaud->findText(QString::number(baud), Qt::MatchExactly);
    if (index >= 0)
        ui.cmbBaud->setCurrentIndex(index);
}

void PortToolbar::showConnection(LinkState state, const QString &text)
{
    static const QString connectedStyle = QStringLiteral("color:#1a7f37;");
    static const QString waitingStyle = QStringLiteral("color:#595959;");
    static const QString troubleStyle = QStringLiteral("color:#b42318;");
    label->setText(text);
    switch (state) {
    case LinkState::Connected:
    case LinkState::ConnectedOnline:
        label->setStyleSheet(connectedStyle);
        return;
    case LinkState::ConnectedWaiting:
    case LinkState::Reopening:
        label->setStyleSheet(waitingStyle);
        return;
    case LinkState::Reconnecting:
    case LinkState::ConnectedOffline:
        label->setStyleSheet(troubleStyle);
        return;
    case LinkState::Disconnected:
        break;
    }
    label->setStyleSheet(QString());
}

void PortToolbar::refreshPorts()
{
    const QString remembered = ui.cmbPort->currentData().toString();
    ui.cmbPort->clear();
    const QVector<SerialPort::PortListing> ports = SerialPort::availablePorts();
    for (const SerialPort::PortListing &listed : ports)
        ui.cmbPort->addItem(listedPortText(listed), listed.name);
    listRecentNetworkPorts();
    const int index = ui.cmbPort->findData(remembered);
    if (index >= 0)
        ui.cmbPort->setCurrentIndex(index);
    portsListed = true;
    showListingStatus(ports.size());
}

void PortToolbar::showListingStatus(int listedCount)
{
    if (listedCount == 0)
        log->showStatus(WindowText::tr("未发现串口 —— 请确认 USB-485 已插好并装好驱动"), true);
    else if (!port.isOpen())
        log->showStatus(WindowText::tr("发现 %1 个串口，等待打开").arg(listedCount), false);
}

void PortToolbar::listPortsAfterFirstPaint()
{
    ui.cmbPort->installEventFilter(this);
}

// The box is on the first screen: its first paint is part of the window's.
// The listing runs once that paint is over.
bool PortToolbar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui.cmbPort && event->type() == QEvent::Paint) {
        ui.cmbPort->removeEventFilter(this);
        QTimer::singleShot(0, this, &PortToolbar::listPortsFirstTime);
    }
    return QObject::eventFilter(watched, event);
}

void PortToolbar::restoreChosenPort(const QString &name)
{
    restoredPortName = name;
    const int index = name.isEmpty() ? -1 : ui.cmbPort->findData(name);
    if (index >= 0)
        ui.cmbPort->setCurrentIndex(index);
    else if (!name.isEmpty())
        ui.cmbPort->setEditText(name);
}

QString PortToolbar::savedPortName() const
{
    if (!portsListed && ui.cmbPort->currentText() == restoredPortName)
        return restoredPortName;
    return ui.cmbPort->currentData().toString();
}

// The listed ports go above what the box already holds (recent network
// ports, a port opened meanwhile), so nothing chosen is lost. A restored
// choice still shown is selected once listed; a restored path stays typed; a
// restored name the platform no longer lists gives way to the first port.
// Text typed meanwhile stays.
void PortToolbar::listPortsFirstTime()
{
    if (portsListed)
        return;
    const QString shown = ui.cmbPort->currentText();
    const bool showsRestored = !restoredPortName.isEmpty() && shown == restoredPortName;
    const QVector<SerialPort::PortListing> ports = SerialPort::availablePorts();
    int row = 0;
    for (const SerialPort::PortListing &listed : ports) {
        if (ui.cmbPort->findData(listed.name) < 0)
            ui.cmbPort->insertItem(row++, listedPortText(listed), listed.name);
    }
    portsListed = true;
    if (showsRestored) {
        const int index = ui.cmbPort->findData(restoredPortName);
        if (index >= 0)
            ui.cmbPort->setCurrentIndex(index);
        else if (restoredPortName.contains(QLatin1Char('/')))
            ui.cmbPort->setEditText(restoredPortName);
        else if (ui.cmbPort->count() > 0)
            ui.cmbPort->setCurrentIndex(0);
        else
            ui.cmbPort->clearEditText();
    } else if (!shown.isEmpty() && ui.cmbPort->currentText() != shown) {
        // The first item added to an empty box takes its text; typing goes on.
        ui.cmbPort->setEditText(shown);
    }
    showListingStatus(ports.size());
}

// The port box is editable because the platform does not list every usable
// port (virtual ports, pseudo-terminals, network serial servers): text that
// is not one of the listed items is taken as a typed port name. Enter in the
// box opens what it shows; it adds no item (a typed port becomes one once it
// has opened).
void PortToolbar::setUpPortBox()
{
    connect(ui.cmbPort->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (ui.btnOpen->isEnabled() && !port.isOpen())
            openOrClose();
    });
    connect(ui.cmbPort, &QComboBox::editTextChanged, this, &PortToolbar::updateBaudBox);
}

void PortToolbar::restoreRecentNetworkPorts(const QStringList &names)
{
    recentNetworkNames = names.mid(0, maxRecentNetworkPorts);
    listRecentNetworkPorts();
}

// The platform never lists a network address: the recent ones stay items
// across refreshes and restarts, the newest first.
void PortToolbar::listRecentNetworkPorts()
{
    for (const QString &name : qAsConst(recentNetworkNames)) {
        if (ui.cmbPort->findData(name) < 0)
            ui.cmbPort->addItem(name, name);
    }
}

void PortToolbar::rememberNetworkPort(const QString &name)
{
    recentNetworkNames.removeAll(name);
    recentNetworkNames.prepend(name);
    while (recentNetworkNames.size() > maxRecentNetworkPorts)
        recentNetworkNames.removeLast();
}

// A network link has no rate of its own (the server's serial side has one),
// so the box is off for a network name, and for a network link while it is
// open or being reconnected whatever the box shows meanwhile.
void PortToolbar::updateBaudBox()
{
    const bool networkLinkActive = port.isNetworkLink() && (port.isOpen() || connection.isReconnecting());
    const bool network = networkLinkActive || isTcpPortName(chosenPortName());
    ui.cmbBaud->setEnabled(!network && !port.isOpen());
    ui.cmbBaud->setToolTip(network ? WindowText::tr("网络串口服务器的波特率在服务器上设置，这里不起作用")
                                   : QString());
}

QString PortToolbar::chosenPortName() const
{
    const QString text = ui.cmbPort->currentText().trimmed();
    const int listed = ui.cmbPort->findText(ui.cmbPort->currentText());
    const QString listedName = listed >= 0 ? ui.cmbPort->itemData(listed).toString() : QString();
    return listedName.isEmpty() ? text : listedName;
}

// A typed port that opened becomes an item, so it is saved like a listed one.
void PortToolbar::keepOpenedPortListed(const QString &name)
{
    if (isTcpPortName(name))
        rememberNetworkPort(name);
    int index = ui.cmbPort->findData(name);
    if (index < 0) {
        ui.cmbPort->addItem(name, name);
        index = ui.cmbPort->count() - 1;
    }
    ui.cmbPort->setCurrentIndex(index);
}

void PortToolbar::openOrClose()
{
    if (port.isOpen()) {
        connection.close();
        return;
    }
    // A network server answers later; until then a second click would only
    // restart the attempt.
    if (connection.open(chosenPortName(), core.baudRate()) && !port.isOpen())
        showConnecting();
}

void PortToolbar::showPortState()
{
    // The button is off only while a network server is being reached: that look stays.
    if (ui.btnOpen->isEnabled())
        updateOpenButton(port.isOpen());
    else
        showConnecting();
    connection.announceConnection();
}

void PortToolbar::updateOpenButton(bool open)
{
    ui.btnOpen->setText(open ? WindowText::tr("关闭串口") : WindowText::tr("打开串口"));
    ui.btnOpen->setEnabled(true);
    ui.cmbPort->setEnabled(!open);
    ui.btnRefresh->setEnabled(!open);
    updateBaudBox();
}

void PortToolbar::showConnecting()
{
    ui.btnOpen->setText(WindowText::tr("正在连接…"));
    ui.btnOpen->setEnabled(false);
    ui.cmbPort->setEnabled(false);
    ui.btnRefresh->setEnabled(false);
    updateBaudBox();
}

// The button follows once the link has started or ended the reconnection,
// which the baud box looks at.
void PortToolbar::onLinkOpenStateChanged(bool open)
{
    if (open)
        keepOpenedPortListed(connection.portName());
    updateOpenButton(open);
}

// The search needs the port to itself; the dialog says so while the window holds it.
void PortToolbar::openDeviceSearch(const ProductConfig &product,
                                   const std::function<QList<int>(const QList<int> &)> &addToSensors)
{
    auto *dialog = new DeviceSearchDialog(
        product, chosenPortName(), core.baudRate(),
        [this] { return port.isOpen() || connection.isReconnecting(); }, window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->offerSensorList(addToSensors);
    connect(dialog, &DeviceSearchDialog::deviceChosen, this, [this](const DeviceSearchResult &found) {
        if (!port.isOpen())
            openFind(found);
    });
    dialog->open();
}

// The boxes show the find's port and rate, and the core asks the find's
// address; then it opens as the open button would.
void PortToolbar::openFind(const DeviceSearchResult &found)
{
    const int listed = ui.cmbPort->findData(found.portName);
    if (listed >= 0)
        ui.cmbPort->setCurrentIndex(listed);
    else
        ui.cmbPort->setCurrentText(found.portName);
    core.setBaudRate(found.baud);
    core.setSlaveAddress(found.address);
    if (ui.btnOpen->isEnabled())
        openOrClose();
}
