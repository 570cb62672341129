#pragma once

#include "gui/params/paramtable.h"

#include <QObject>

class BatchWritePanel;
class CommandBar;
class DeviceCore;
struct DeviceIdentity;
class MessageLog;
class ParamHint;
class ProductConfig;
class QHBoxLayout;
class QKeyEvent;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;
class QWidget;

// The parameter table on the main tab: shows what reading all parameters
// brings, edits values by mouse or keyboard, and starts the batch write with
// the baud switch that may follow it.
class ParamPanel : public QObject
{
public:
    struct Widgets
    {
        QTableWidget *tblParams;
        QPushButton *btnReadAll;
        QPushButton *btnWriteParam;
        // The row of those buttons; the product's commands join it.
        QHBoxLayout *horizontalLayoutParamTools;
        // The keyboard path works only while the table's tab is shown.
        QTabWidget *tabWidget;
        QWidget *tabMain;
    };

    // The table shows the core's parameter store and hands it the user's
    // edits; the core's reader and batch write fill the store.
    ParamPanel(const Widgets &widgets, DeviceCore &core, const ProductConfig &product, MessageLog *log,
               ParamHint *hint, QWidget *window);

    void setUpBatchWrite();
    // Only once the table is built and restored: neither counts as an edit.
    void startTrackingEdits();
    // A cell editor still open commits when the widgets go: no edit handler
    // may run on a half-destroyed window then.
    void stopTrackingEdits();

    void buildTable();
    // Rebuilds the table for another product; queued writes and edit marks go.
    void showNewProduct();

    void readAll();
    void writeParams();

    ParamTable *table() const { return paramTable; }

    void retranslate();

protected:
    // Installed on the application object, so it sees the keys of every widget.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showReadOutcome();
    void showOtherDeviceValues(const DeviceIdentity &now);
    void showEditCount();
    // Texts set in code: at construction, and after a language change.
    void nameCodeTexts();
    void onParamItemChanged(QTableWidgetItem *item);
    bool handleParamKey(QKeyEvent *event);
    void editCurrentValue();

    Widgets ui;
    DeviceCore &core;
    const ProductConfig &product;
    MessageLog *log;
    ParamHint *hint;
    ParamTable *paramTable;
    BatchWritePanel *writer = nullptr;
    // The product's commands, beside 写入参数.
    CommandBar *commands;
};
