#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

#include "core/device/connectiontext.h"

class DeviceCore;
class DeviceConnection;
struct DeviceSearchResult;
class MessageLog;
class ProductConfig;
class SerialPort;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QWidget;

// The connection toolbar of the window: port list, open/close button, baud
// box, slave address box and the connection label of the status bar. It hands
// the chosen port to the device connection and shows what the connection
// reports; the rate box and the address box show the core's baud rate and
// slave address and ask the core to change them.
class PortToolbar : public QObject
{
public:
    struct Widgets
    {
        QComboBox *cmbPort;
        QPushButton *btnRefresh;
        QPushButton *btnOpen;
        QComboBox *cmbBaud;
        QSpinBox *spnSlaveAddr;
    };

    PortToolbar(const Widgets &widgets, DeviceCore &core, MessageLog *log, QWidget *window);

    QLabel *connectionLabel() const { return label; }

    void refreshPorts();
    // The platform's port listing (udev) is slow: the first one waits until
    // the window has painted once. Until then the box shows the saved choice.
    void listPortsAfterFirstPaint();
    void restoreChosenPort(const QString &name);
    // The port to save: the restored choice while the ports are not yet listed.
    QString savedPortName() const;
    void openOrClose();

    QStringList recentNetworkPorts() const { return recentNetworkNames; }
    void restoreRecentNetworkPorts(const QStringList &names);

    // The button, boxes and label as the port's state and the language have them.
    void showPortState();
    // 设备搜索: a find the user picks is opened here with its rate and address;
    // the finds can be added to a sensor list through addToSensors.
    void openDeviceSearch(const ProductConfig &product,
                          const std::function<QList<int>(const QList<int> &)> &addToSensors);

private:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void listPortsFirstTime();
    void showListingStatus(int listedCount);
    void fillBaudList();
    void setUpPortBox();
    void followLink();
    QString chosenPortName() const;
    void keepOpenedPortListed(const QString &name);
    void listRecentNetworkPorts();
    void rememberNetworkPort(const QString &name);
    void updateBaudBox();
    void updateOpenButton(bool open);
    void showConnecting();
    void onLinkOpenStateChanged(bool open);
    void selectBaudItem(int baud);
    void openFind(const DeviceSearchResult &found);
    void showConnection(LinkState state, const QString &text);

    static constexpr int maxRecentNetworkPorts = 8;

    Widgets ui;
    DeviceCore &core;
    SerialPort &port;
    DeviceConnection &connection;
    MessageLog *log;
    QWidget *window;
    QStringList recentNetworkNames;
    QString restoredPortName;
    bool portsListed = false;
    QLabel *label;
};
