#pragma once

#include "modbus/modbusrtu.h"

#include <QObject>

class LogFileController;
class MessageLog;
class ProductConfig;
class SerialPort;
class QWidget;

namespace Ui {
class MainWindow;
}

// The debug tab: the send box with its raw bytes, the frame builder that
// fills it, and the quick-log and manual log files.
class ConsolePanel : public QObject
{
public:
    ConsolePanel(Ui::MainWindow *ui, SerialPort &port, const ProductConfig &product, MessageLog *log,
                 const QString &logsFolder, QWidget *window);

    void sendTypedBytes();
    void saveLogManually();
    void openLogDir();
    void stopQuickLog();

    // The register list follows the product's fields.
    void fillFrameRegisterCombo();
    void retranslate();

private:
    void connectWidgets();
    void nameFrameRegisterItems();
    void nameFrameFunctions();
    void onFrameFunctionChanged();
    void matchCountToPickedField();
    void onFrameRegisterChanged(int index);
    void onFrameAddressChanged(int value);
    void onBuildFrameClicked();
    QByteArray builtFrame(QString *error);

    Ui::MainWindow *ui;
    SerialPort &port;
    const ProductConfig &product;
    MessageLog *log;
    // Only builds frames; it is never fed.
    ModbusRtu builderRtu;
    LogFileController *logFiles;
};
