#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class MessageLog;
class ModbusRtu;
class ProductConfig;
class QPushButton;
class QSpinBox;
class QTimer;
class QWidget;
class SerialPort;
struct CommandSpec;

// The product's named commands as a row of buttons on the main tab. Each click asks for
// confirmation, then writes the command's value to its register with one single-register
// write that the device's echo confirms. Refused like any write while the port is closed
// or a batch write runs, and while the parameter master waits for another answer.
class CommandBar : public QObject
{
    Q_OBJECT
public:
    // Asks the user; true to go ahead. Tests answer in its place.
    using Confirm = std::function<bool(QWidget *parent, const QString &title, const QString &text)>;
    static Confirm messageBox();

    struct Links
    {
        SerialPort &port;
        ModbusRtu &master;
        MessageLog &log;
        const QSpinBox *slaveAddress;
        std::function<bool()> batchWriteBusy;
    };

    CommandBar(const ProductConfig &product, Links links, QWidget *window);

    // The row of buttons, for the window to place; hidden when the product has no commands.
    QWidget *widget() const { return row; }
    void setConfirm(Confirm confirm) { askUser = std::move(confirm); }
    // The buttons of the product now loaded; called after a product switch.
    void rebuild();
    void retranslate();

private:
    void run(int index);
    QString refusal() const;
    void onEcho(quint16 reg, quint16 value);
    void onTimeout();
    void endPending();

    const ProductConfig &product;
    Links links;
    QWidget *window;
    QWidget *row;
    QList<QPushButton *> buttons;
    QTimer *echoTimer;
    Confirm askUser = messageBox();
    int pendingIndex = -1; // the command waiting for its echo
};
