#pragma once

#include <QObject>

class BatchWriter;
class CommandBar;
class BaudSwitch;
class MessageLog;
class ModbusRtu;
class ParamReader;
class ParamTable;
class ProductConfig;
class Sampler;
class SerialPort;
class QKeyEvent;
class QTableWidgetItem;
class QWidget;

namespace Ui {
class MainWindow;
}

// The parameter table on the main tab: shows what reading all parameters
// brings, edits values by mouse or keyboard, and starts the batch write with
// the baud switch that may follow it.
class ParamPanel : public QObject
{
public:
    ParamPanel(Ui::MainWindow *ui, SerialPort &port, ModbusRtu &paramRtu, const ProductConfig &product,
               MessageLog *log, Sampler *sampler, QWidget *window);

    // The connection's switch, which the batch write hands a written rate to.
    void setUpBaudSwitch(BaudSwitch *baudSwitch);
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
    BatchWriter *batchWriter() const { return writer; }
    BaudSwitch *baudSwitch() const { return baud; }
    bool batchWriteBusy() const;
    bool readAllRunning() const;

    void retranslate();

protected:
    // Installed on the application object, so it sees the keys of every widget.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showReadOutcome();
    // Texts set in code: at construction, and after a language change.
    void nameCodeTexts();
    void onParamItemChanged(QTableWidgetItem *item);
    bool handleParamKey(QKeyEvent *event);
    void editCurrentValue();

    Ui::MainWindow *ui;
    SerialPort &port;
    ModbusRtu &paramRtu;
    const ProductConfig &product;
    MessageLog *log;
    Sampler *sampler;
    ParamReader *reader;
    ParamTable *paramTable;
    BaudSwitch *baud = nullptr;
    BatchWriter *writer = nullptr;
    // The product's commands, beside 写入参数.
    CommandBar *commands;
};
