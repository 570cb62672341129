#pragma once

#include "core/product/productconfig.h"

#include <QMainWindow>

class DebugTab;
class CurvePanel;
class SensorList;
class DeviceCore;
class LinkHealthPopup;
class LogFilesPanel;
class MessageLog;
class ParamBackupPanel;
class ParamHint;
class ParamPanel;
class PortToolbar;
class ProductSwitcher;
class QAction;
class QLabel;
class QMenu;
class QMessageBox;
class RecordingsMenu;

namespace Ui {
class MainWindow;
}

// Owns every object of the program for the whole run. It builds the form,
// creates the core and the panels that bind the form's widgets to it, wires
// them in a fixed order and keeps the slots the form connects by name.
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
    QStringList logLines() const;
    // Recordings to show in the recording viewer (the files given on the command line).
    void openRecordings(const QStringList &paths);

    // The about box, built but not shown (onAbout shows it modally).
    QMessageBox *createAboutBox();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    void on_btnRefresh_clicked();
    void on_btnOpen_clicked();
    void on_btnReadAll_clicked();
    void on_btnCurveStart_clicked();
    void onAbout();

private:
    void setUpEventsView();
    void setUpStatusBar();
    void buildMenus();
    void nameMenuEntries();
    // The logo's tool tip: at construction, and with the form's texts after a language change.
    void nameLogo();
    void retranslate();
    void showAppliedProduct();
    void applyProductToWindow();
    void updateWindowTitle();
    void saveSettings();
    void restoreSettings();
    void setUpSensorList();

    Ui::MainWindow *ui;
    // CSV recordings and log files, decided once at start.
    QString logsFolder;
    ProductConfig product;

    MessageLog *messageLog = nullptr;
    DeviceCore *core = nullptr;
    LogFilesPanel *logFiles = nullptr;
    DebugTab *debugTab = nullptr;
    CurvePanel *curve = nullptr;
    SensorList *sensorList = nullptr;
    ParamPanel *params = nullptr;
    ProductSwitcher *productSwitcher = nullptr;
    PortToolbar *portToolbar = nullptr;
    ParamBackupPanel *paramBackup = nullptr;
    LinkHealthPopup *linkHealthPopup = nullptr;
    QLabel *logoLabel = nullptr;
    RecordingsMenu *recordings = nullptr;

    // The one owner of the line under the parameter table.
    ParamHint *paramHint = nullptr;

    QMenu *fileMenu = nullptr;
    QMenu *viewMenu = nullptr;
    QMenu *helpMenu = nullptr;
    QAction *actQuit = nullptr;
    QAction *actAbout = nullptr;
    QAction *actSaveLog = nullptr;
    QAction *actOpenLogDir = nullptr;
    QAction *actAntialias = nullptr;
    QAction *actOnlineProbe = nullptr;
    QMenu *toolsMenu = nullptr;
    QAction *actDeviceSearch = nullptr;
};
