#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class CommandJob;
class DeviceCore;
class EventReport;
class ProductConfig;
class QPushButton;
class QWidget;

// The product's named commands as a row of buttons on the main tab. Each click asks for
// confirmation, then hands the command to the core's sender; a refusal comes before the
// question, and again after it when the situation has changed meanwhile.
class CommandBar : public QObject
{
    Q_OBJECT
public:
    // Asks the user; true to go ahead. Tests answer in its place.
    using Confirm = std::function<bool(QWidget *parent, const QString &title, const QString &text)>;
    static Confirm messageBox();

    // The commands go to the core's slave address.
    CommandBar(const ProductConfig &product, DeviceCore &core, EventReport &report, QWidget *window);

    // The row of buttons, for the window to place; hidden when the product has no commands.
    QWidget *widget() const { return row; }
    void setConfirm(Confirm confirm) { askUser = std::move(confirm); }
    // The buttons of the product now loaded; called after a product switch.
    void rebuild();
    void retranslate();

private:
    void run(int index);

    const ProductConfig &product;
    const DeviceCore &core;
    CommandJob &sender;
    EventReport &report;
    QWidget *window;
    QWidget *row;
    QList<QPushButton *> buttons;
    Confirm askUser = messageBox();
};
