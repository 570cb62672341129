// The settings that survive a restart: connection choices, product, the
// window's geometry and splitter position, whether the events view is folded
// and the HEX choice of the send box.
#include "gui/window/mainwindow.h"

#include "core/device/devicecore.h"
#include "core/windowfit.h"
#include "gui/connection/porttoolbar.h"
#include "gui/console/debugtab.h"
#include "gui/curve/sensorlist.h"
#include "ui_mainwindow.h"

#include <QScreen>
#include <QSettings>

namespace {
const QString keyPort = QStringLiteral("connection/port");
const QString keyRecentNetworkPorts = QStringLiteral("connection/recentNetworkPorts");
const QString keyBaud = QStringLiteral("connection/baud");
const QString keySlave = QStringLiteral("connection/slave");
const QString keyProduct = QStringLiteral("product/id");
const QString keyGeometry = QStringLiteral("ui/geometry");
const QString keySplitter = QStringLiteral("ui/splitter");
const QString keyEventsShown = QStringLiteral("ui/eventsShown");
const QString keyHexSend = QStringLiteral("console/hexSend");

QRect availableArea()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry();
    return {0, 0, 1366, 768};
}
} // namespace

void MainWindow::saveSettings()
{
    QSettings settings;
    settings.setValue(keyPort, portToolbar->savedPortName());
    settings.setValue(keyRecentNetworkPorts, portToolbar->recentNetworkPorts());
    settings.setValue(keyBaud, QString::number(core->baudRate()));
    settings.setValue(keySlave, core->slaveAddress());
    settings.setValue(keyProduct, product.id);
    settings.setValue(keyGeometry, saveGeometry());
    settings.setValue(keySplitter, ui->splitterMain->saveState());
    settings.setValue(keyEventsShown, ui->btnToggleEvents->isChecked());
    settings.setValue(keyHexSend, debugTab->hexSend());
}

void MainWindow::restoreSettings()
{
    QSettings settings;
    if (settings.contains(keyGeometry))
        restoreGeometry(settings.value(keyGeometry).toByteArray());
    if (settings.contains(keySplitter))
        ui->splitterMain->restoreState(settings.value(keySplitter).toByteArray());

    setMinimumSize(1000, 620);
    // Moving a window drops its maximised state; a window closed maximised
    // reopens maximised, over the clamped normal geometry.
    const Qt::WindowStates restoredState = windowState();
    setGeometry(windowfit::clampedInto(geometry(), availableArea()));
    setWindowState(restoredState);

    portToolbar->restoreRecentNetworkPorts(settings.value(keyRecentNetworkPorts).toStringList());
    portToolbar->restoreChosenPort(settings.value(keyPort).toString());

    // The core owns the rate and the address: a saved rate it does not
    // support is ignored, an address above the box's range held to its top.
    core->setBaudRate(settings.value(keyBaud).toInt());
    const int slave = settings.value(keySlave, 0).toInt();
    if (slave > 0)
        core->setSlaveAddress(qMin(slave, ui->spnSlaveAddr->maximum()));
    sensorList->restore();

    ui->btnToggleEvents->setChecked(settings.value(keyEventsShown, true).toBool());
    debugTab->setHexSend(settings.value(keyHexSend, false).toBool());
}
