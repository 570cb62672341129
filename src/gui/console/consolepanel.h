#pragma once

#include <QObject>

class CommandJob;
class DeviceCore;
class MessageLog;
class ProductConfig;
class SerialPort;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QWidget;

// The debug tab's tools: the send box with its raw bytes and the frame
// builder that fills it. Typed bytes go to the command sender: a request
// waits for the bus and its answer like the program's own requests, other
// bytes go out at once.
class ConsolePanel : public QObject
{
public:
    struct Widgets
    {
        QPlainTextEdit *txtSend;
        QCheckBox *chkHexSend;
        QPushButton *btnSend;
        QComboBox *cmbFrameFunc;
        QComboBox *cmbFrameReg;
        QSpinBox *spnFrameSlave;
        QSpinBox *spnFrameAddr;
        QLabel *labFrameCount;
        QSpinBox *spnFrameCount;
        QLabel *labFrameValue;
        QLineEdit *edFrameValue;
        QPushButton *btnBuildFrame;
        QLineEdit *edFrameResult;
    };

    // The frame builder starts with firstSlave.
    ConsolePanel(const Widgets &widgets, DeviceCore &core, const ProductConfig &product, MessageLog *log,
                 int firstSlave, QWidget *window);

    // Text of HEX byte pairs with HEX mode off asks once whether it is meant
    // as HEX; the answer can be remembered until HEX mode is switched by hand.
    void sendTypedBytes();

    // The register list follows the product's fields.
    void fillFrameRegisterCombo();
    void retranslate();

private:
    bool portOpenForSending();
    void askHowToSend(const QString &text);
    void sendText(const QString &text, bool asHex);
    void connectWidgets();
    void nameFrameRegisterItems();
    void nameFrameFunctions();
    void onFrameFunctionChanged();
    void matchCountToPickedField();
    void onFrameRegisterChanged(int index);
    void onFrameAddressChanged(int value);
    void onBuildFrameClicked();
    QByteArray builtFrame(QString *error);

    Widgets ui;
    SerialPort &port;
    CommandJob &requests;
    QWidget *window;
    const ProductConfig &product;
    MessageLog *log;
};
