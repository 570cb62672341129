#pragma once

#include <QObject>
#include <QStringList>

#include "serial/linksupervisor.h"

class MessageLog;
class ModbusRtu;
class ParamPanel;
class ProductConfig;
class Sampler;
class SerialPort;
class QLabel;
class QWidget;

namespace Ui {
class MainWindow;
}

// The connection toolbar of the window: port list, open/close button, baud
// box and the connection label of the status bar, and what the window does
// when the serial channel reports an error or a change of its open state.
class PortToolbar : public QObject
{
public:
    // lastPortName, currentBaud and userClosing are the connection's state,
    // shared with the link supervision and the baud switch.
    PortToolbar(Ui::MainWindow *ui, SerialPort &port, ModbusRtu &probeRtu, MessageLog *log,
                QString &lastPortName, int &currentBaud, bool &userClosing, Sampler *sampler,
                ParamPanel *params, QWidget *window);

    QLabel *connectionLabel() const { return label; }
    LinkSupervisor *supervisor() const { return linkSupervisor; }

    void refreshPorts();
    void openOrClose();

    QStringList recentNetworkPorts() const { return recentNetworkNames; }
    void restoreRecentNetworkPorts(const QStringList &names);

    // The button, boxes and label as the port's state and the language have them.
    void showPortState();
    // 设备搜索: a find the user picks is opened here with its rate and address.
    void openDeviceSearch(const ProductConfig &product);

private:
    void fillBaudList();
    void setUpPortBox();
    void setUpLinkSupervision();
    QString chosenPortName() const;
    void keepOpenedPortListed(const QString &name);
    void listRecentNetworkPorts();
    void rememberNetworkPort(const QString &name);
    void updateBaudBox();
    void updateOpenButton(bool open);
    void showConnecting();
    void onSerialError(const QString &message);
    void onSerialOpenStateChanged(bool open);
    void onPortOpened();
    void onPortClosed();
    void selectBaudItem(int baud);
    void showConnection(LinkSupervisor::LinkState state, const QString &text);

    static constexpr int maxRecentNetworkPorts = 8;

    Ui::MainWindow *ui;
    SerialPort &port;
    ModbusRtu &probeRtu;
    MessageLog *log;
    QString &lastPortName;
    int &currentBaud;
    bool &userClosing;
    Sampler *sampler;
    ParamPanel *params;
    QWidget *window;
    QStringList recentNetworkNames;
    QLabel *label;
    LinkSupervisor *linkSupervisor = nullptr;
};
