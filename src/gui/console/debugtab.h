#pragma once

#include <QObject>

class ConsolePanel;
class DeviceCore;
class MessageLog;
class ProductConfig;
class QTabWidget;
class QWidget;

namespace Ui {
class DebugTab;
}

// The debug tab's page: the trace, the frame builder and the send box. Most
// runs never open it, so its widgets are built the first time it is shown;
// until then the trace's lines wait in the message log and the settings of
// the send box here, and the page then shows what it would have shown had
// it been built with the window.
class DebugTab : public QObject
{
public:
    // page is the empty page of tabs that the debug widgets fill.
    DebugTab(QTabWidget *tabs, QWidget *page, DeviceCore &core, const ProductConfig &product, MessageLog *log,
             QWidget *window);
    ~DebugTab() override;

    bool isBuilt() const { return ui != nullptr; }

    // The HEX mode of the send box, as the settings keep it.
    bool hexSend() const;
    void setHexSend(bool on);

    // The frame builder's register list follows the product's fields.
    void fillFrameRegisterCombo();
    void retranslate();

private:
    void focusSendBox();
    void buildOnFirstShow(int index);
    void build();

    QTabWidget *tabs;
    QWidget *page;
    DeviceCore &core;
    const ProductConfig &product;
    MessageLog *log;
    QWidget *window;
    // The frame builder starts with the slave address the window started with.
    int firstSlave;
    bool hexSendBeforeBuilt = false;
    Ui::DebugTab *ui = nullptr;
    // The page's one child, which the form fills.
    QWidget *tools = nullptr;
    ConsolePanel *console = nullptr;
};
