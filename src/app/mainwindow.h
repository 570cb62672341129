#pragma once

#include "modbus/modbusrtu.h"
#include "params/blockread.h"
#include "product/productconfig.h"
#include "serial/serialport.h"

#include <QMainWindow>

class BatchWriter;
class ChartMarkerLines;
class CommandBar;
class BaudSwitch;
class LinkHealthBinder;
class LinkHealthPopup;
class LinkSupervisor;
class LogFileController;
class MessageLog;
class ParamBackupPanel;
class ParamTable;
class QAction;
class QKeyEvent;
class QLabel;
class QMenu;
class QMessageBox;
class QTableWidgetItem;
class QTimer;
class Sampler;
class TrendChart;
enum class UiLanguage;

namespace Ui {
class MainWindow;
}

// Owns every object of the program for the whole run. It builds the form,
// creates the features in a fixed order, wires them together and keeps the
// slots the form connects by name; the features themselves live in their
// subsystem folders.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Reporting used by every feature.
    void appendLog(const QString &message);
    void logFrame(bool isTx, const QByteArray &frame);
    void showStatus(const QString &text, bool isError);
    const QStringList &logLines() const;

    // The about box, built but not shown (onAbout shows it modally).
    QMessageBox *createAboutBox();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void on_btnRefresh_clicked();
    void on_btnOpen_clicked();
    void on_btnSend_clicked();
    void on_btnClearLog_clicked();
    void onOpenLogDir();
    void on_btnReadAll_clicked();
    void onBtnWriteParamClicked();
    void onParamItemChanged(QTableWidgetItem *item);
    void on_btnCurveStart_clicked();
    void onReloadProducts();
    void onAbout();
    void onSwitchProduct();
    void onSerialDataReceived(const QByteArray &data);
    void onSerialError(const QString &message);
    void onSerialOpenStateChanged(bool open);
    void onRegistersRead(quint16 startReg, const QList<quint16> &values);
    void onModbusException(quint8 function, quint8 code, const QByteArray &rawFrame);
    void onModbusDiscarded(const QByteArray &rawFrame, const QString &reason);
    void onReadTimeout();

private:
    // app/
    void connectPortAndMasters();
    void setUpEventsView();
    void fillBaudList();
    void setUpStatusBar();
    void buildMenus();
    void nameMenuEntries();
    void buildLanguageMenu();
    void switchLanguage(UiLanguage choice);
    // Texts set in code: at construction, and with the form's after a language change.
    void applyCodeTexts();
    void retranslate();
    void applyProductToWindow();
    void updateWindowTitle();
    void updateOpenButton(bool open);
    void saveSettings();
    void restoreSettings();

    // serial/
    void setUpPortBox();
    void setUpLinkSupervision();
    QString chosenPortName() const;
    void keepOpenedPortListed(const QString &name);
    void listRecentNetworkPorts();
    void rememberNetworkPort(const QString &name);
    void updateBaudBox();
    void showConnecting();
    void onPortOpened();
    void onPortClosed();
    void openDeviceSearch();

    // product/
    void loadStartupProduct();
    bool loadProduct(const QString &path);
    void applyProduct(const QString &path);
    void rebuildProductMenu();

    // A refused request or failed action: an error line and the status line.
    void refuse(const QString &message);
    void appendError(const QString &message);
    // curve/
    void createSampler();
    void setUpChart();

    // params/
    void setUpBaudSwitch();
    void setUpBatchWrite();
    void buildParamTable();

    // console/
    void connectDebugConsole();
    void on_txtSend_returnPressed();
    void fillFrameRegisterCombo();
    void nameFrameRegisterItems();
    void nameFrameFunctions();
    void onFrameFunctionChanged();
    void matchCountToPickedField();
    void onFrameRegisterChanged(int index);
    void onFrameAddressChanged(int value);
    void onBuildFrameClicked();
    QByteArray builtFrame(QString *error);
    QString readAllRefusal() const;
    void sendReadChunk();
    void onReadAllAnswer(quint16 startReg, const QList<quint16> &values);
    bool handleParamKey(QKeyEvent *event);
    void editCurrentValue();

    // What one feature asks of another.
    bool samplingRunning() const;
    bool batchWriteBusy() const;

    Ui::MainWindow *ui;
    // CSV recordings and log files, decided once at start.
    QString logsFolder;
    ProductConfig product;
    SerialPort port;
    ModbusRtu paramRtu;
    ModbusRtu curveRtu;
    ModbusRtu builderRtu;
    ModbusRtu probeRtu;

    static constexpr int maxRecentNetworkPorts = 8;
    QStringList recentNetworkPorts;
    QString lastPortName;
    int currentBaud = 115200;
    bool userClosing = false;

    // Reply timeout of reading all parameters, per chunk.
    QTimer *readTimeoutTimer = nullptr;
    BlockRead blockRead;

    MessageLog *messageLog = nullptr;
    LinkSupervisor *linkSupervisor = nullptr;
    BaudSwitch *baudSwitch = nullptr;
    BatchWriter *batchWriter = nullptr;
    LogFileController *logFiles = nullptr;
    ParamTable *paramTable = nullptr;
    ParamBackupPanel *paramBackup = nullptr;
    // Sampling runs while the sampler's poll timer is active.
    Sampler *sampler = nullptr;
    TrendChart *trendChart = nullptr;
    ChartMarkerLines *chartMarkers = nullptr;
    CommandBar *commandBar = nullptr;
    LinkHealthBinder *linkHealth = nullptr;
    LinkHealthPopup *linkHealthPopup = nullptr;
    QLabel *connectionLabel = nullptr;
    QLabel *logoLabel = nullptr;

    // The hint label's form text in the current language, to tell it from a message.
    QString formParamHint;

    QMenu *fileMenu = nullptr;
    QMenu *viewMenu = nullptr;
    QMenu *helpMenu = nullptr;
    QAction *actQuit = nullptr;
    QAction *actAbout = nullptr;
    // Menu entries that features connect to.
    QAction *actSaveLog = nullptr;
    QAction *actOpenLogDir = nullptr;
    QAction *actAntialias = nullptr;
    QAction *actOnlineProbe = nullptr;
    QAction *actReloadProducts = nullptr;
    QMenu *productMenu = nullptr;
    QMenu *toolsMenu = nullptr;
    QAction *actDeviceSearch = nullptr;
};
