/*
 * Builds the tool's main window from the designer form and wires its panels together. A message
 * log comes first, then a DeviceCore that gives access to the sampler, recorder, connection and
 * serial port. Panels for log files, debugging, curves, parameters, product switching and the port
 * toolbar are then built, each given the form widgets it drives. The constructor's order carries
 * dependencies: later steps use objects built earlier, the startup product is loaded before the
 * table, titles and chart are set up, and settings are restored before edit tracking starts. After
 * that, the window follows language changes through changeEvent and product switches through the
 * productApplied signal, while the on_..._clicked slots hand button presses to the panels.
 */
#include "gui/window/mainwindow.h"

#include "core/datapaths.h"
#include "core/device/deviceconnection.h"
#include "core/device/devicecore.h"
#include "core/sampling/sampler.h"
#include "core/sampling/samplerecorder.h"
#include "gui/appidentity.h"
#include "gui/connection/linkhealthpopup.h"
#include "gui/connection/porttoolbar.h"
#include "gui/console/debugtab.h"
#include "gui/console/logfilespanel.h"
#include "gui/curve/curvepanel.h"
#include "gui/curve/sensorlist.h"
#include "gui/curve/trendchart.h"
#include "gui/elidedlabel.h"
#include "gui/messagelog.h"
#include "gui/paramhint.h"
#include "gui/params/parambackuppanel.h"
#include "gui/params/parampanel.h"
#include "gui/window/languagemenu.h"
#include "gui/window/productswitcher.h"
#include "gui/window/recordingsmenu.h"
#include "resources/lmvresources.h"
#include "ui_mainwindow.h"

#include <QCloseEvent>
#include <QDir>
#include <QIcon>
#include <QKeySequence>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent), ui(new Ui::MainWindow), logsFolder(datapaths::logsDir())
{
    // The resources are registered before the form is built and before any :/logo path is read
    // below.
    lmv::initResources();
    ui->setupUi(this);
    setWindowTitle(QApplication::applicationDisplayName());

    // The log is created first because the core and every panel below take it.
    messageLog = new MessageLog(nullptr, ui->labStatus, this);
    setUpEventsView();
    core = new DeviceCore(product, *messageLog, logsFolder, this);
    // The callback is evaluated whenever the core asks, so it always reads the log's latest
    // sent-frame time.
    core->setLastRequestClock([this] { return messageLog->lastTxMs(); });
    paramHint = new ParamHint(ui->labParamHint);
    logFiles = new LogFilesPanel(messageLog, ui->chkQuickLog, paramHint, logsFolder, this);
    debugTab = new DebugTab(ui->tabWidget, ui->tabDebug, *core, product, messageLog, this);
    curve = new CurvePanel({ui->btnCurveStart, ui->spnInterval, ui->chkShowPollFrames, ui->labDistance,
                            ui->labDistanceUnit, ui->wdgChart, ui->verticalLayoutCurve},
                           core->sampler(), product, messageLog, paramHint, this);
    params = new ParamPanel({ui->tblParams, ui->btnReadAll, ui->btnWriteParam, ui->horizontalLayoutParamTools,
                             ui->tabWidget, ui->tabMain},
                            *core, product, messageLog, paramHint, this);

    productSwitcher = new ProductSwitcher(product, core->serialPort(), messageLog, this);
    // Connected before loadStartupProduct, so any productApplied emitted during the load already
    // reaches showAppliedProduct.
    connect(productSwitcher, &ProductSwitcher::productApplied, this, &MainWindow::showAppliedProduct);
    productSwitcher->loadStartupProduct();
    portToolbar = new PortToolbar({ui->cmbPort, ui->btnRefresh, ui->btnOpen, ui->cmbBaud, ui->spnSlaveAddr},
                                  *core, messageLog, this);
    // Needs portToolbar for its connection label, so it follows the toolbar's creation.
    setUpStatusBar();
    curve->setUpChart();
    // The sensor list takes curve's chart, so it comes after setUpChart.
    setUpSensorList();
    params->buildTable();
    applyProductToWindow();
    // The menus use recordings, sensorList, productSwitcher and params' table, all of which exist
    // by now.
    buildMenus();
    portToolbar->listPortsAfterFirstPaint();

    // Stretch 2:3 shares extra width between the two panes; 500 and 600 are only starting sizes
    // that restoreSettings may replace.
    ui->splitterMain->setStretchFactor(0, 2);
    ui->splitterMain->setStretchFactor(1, 3);
    ui->splitterMain->setSizes({500, 600});

    // Runs after every widget exists, so restored values land on built widgets.
    restoreSettings();

    params->setUpBatchWrite();
    params->startTrackingEdits();
    nameLogo();
    // Filters events for every object in the application, not only this window.
    qApp->installEventFilter(params);

    portToolbar->showPortState();
    appendLog(tr("CSV 记录和日志文件保存在：%1").arg(QDir::toNativeSeparators(logsFolder)));
}

// Quick saving ends first, so its file gets the footer while the window is
// whole; the CSV message then reaches only the history.
MainWindow::~MainWindow()
{
    params->stopTrackingEdits();
    logFiles->stopQuickLog();
    core->recorder().stop();
    // The form's widgets are children of the window, so deleting ui frees only the generated
    // helper.
    delete ui;
}

void MainWindow::appendLog(const QString &message)
{
    messageLog->appendLog(message);
}

void MainWindow::logFrame(bool isTx, const QByteArray &frame)
{
    messageLog->logFrame(isTx, frame);
}

void MainWindow::showStatus(const QString &text, bool isError)
{
    messageLog->showStatus(text, isError);
}

QStringList MainWindow::logLines() const
{
    return messageLog->logLines();
}

void MainWindow::openRecordings(const QStringList &paths)
{
    recordings->open(paths);
}

void MainWindow::on_btnRefresh_clicked()
{
    portToolbar->refreshPorts();
}

void MainWindow::on_btnOpen_clicked()
{
    portToolbar->openOrClose();
}

void MainWindow::on_btnReadAll_clicked()
{
    params->readAll();
}

void MainWindow::on_btnCurveStart_clicked()
{
    curve->onStartClicked();
}

// Under the chart, so failures are seen while working on the main tab; the
// user may fold it away (remembered with the other settings).
void MainWindow::setUpEventsView()
{
    messageLog->setEventView(ui->txtEvents);
    connect(ui->btnClearEvents, &QPushButton::clicked, messageLog, &MessageLog::clearEvents);
    // Shown events point the arrow down, hidden ones point it right.
    connect(ui->btnToggleEvents, &QToolButton::toggled, this, [this](bool shown) {
        ui->txtEvents->setVisible(shown);
        ui->btnToggleEvents->setArrowType(shown ? Qt::DownArrow : Qt::RightArrow);
    });
}

void MainWindow::setUpStatusBar()
{
    ui->labStatus->setMinimumWidth(240);
    ui->labStatus->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ui->labStatus->setContentsMargins(6, 0, 0, 0);
    // Stretch 1 lets the status text take the spare width; the permanent widgets added below keep
    // stretch 0.
    statusBar()->addWidget(ui->labStatus, 1);

    // Paths and explanations can be long: neither line may widen the window.
    elidedlabel::elideWithToolTip(ui->labStatus);
    elidedlabel::elideWithToolTip(ui->labParamHint);

    linkHealthPopup = new LinkHealthPopup(&core->linkHealth(), this);
    statusBar()->addPermanentWidget(linkHealthPopup->button(), 0);
    statusBar()->addPermanentWidget(portToolbar->connectionLabel(), 0);
}

// The entries get their texts from nameMenuEntries.
void MainWindow::buildMenus()
{
    fileMenu = menuBar()->addMenu(QString());
    recordings = new RecordingsMenu(this, logsFolder, messageLog);
    recordings->addMenuEntries(fileMenu);
    // The recording path is read at click time, so a recording started after the menus were built
    // is followed; the connection ends with the recordings object.
    connect(curve->viewRecordingButton(), &QToolButton::clicked, recordings,
            [this] { recordings->followRecording(core->recorder().recordingPath()); });
    fileMenu->addSeparator();
    actSaveLog = fileMenu->addAction(QString());
    actSaveLog->setShortcut(QKeySequence::Save);
    connect(actSaveLog, &QAction::triggered, this, [this] { logFiles->saveLogManually(); });
    actOpenLogDir = fileMenu->addAction(QString());
    connect(actOpenLogDir, &QAction::triggered, this, [this] { logFiles->openLogDir(); });
    fileMenu->addSeparator();
    paramBackup = new ParamBackupPanel(product, params->table(), messageLog, this);
    paramBackup->addMenuEntries(fileMenu);
    fileMenu->addSeparator();
    actQuit = fileMenu->addAction(QString());
    actQuit->setShortcut(QKeySequence::Quit);
    connect(actQuit, &QAction::triggered, this, &QWidget::close);

    viewMenu = menuBar()->addMenu(QString());
    actAntialias = viewMenu->addAction(QString());
    actAntialias->setCheckable(true);
    // setChecked is not called, so the action starts unchecked and nothing reaches the curve until
    // the user toggles it.
    connect(actAntialias, &QAction::toggled, this, [this](bool on) { curve->setAntialiasing(on); });
    actOnlineProbe = viewMenu->addAction(QString());
    actOnlineProbe->setCheckable(true);
    // Checked before the connect, so this initial state sends no toggled signal and the core keeps
    // its own starting setting.
    actOnlineProbe->setChecked(true);
    connect(actOnlineProbe, &QAction::toggled, core, &DeviceCore::setPresenceProbeEnabled);

    productSwitcher->addMenu(menuBar());

    toolsMenu = menuBar()->addMenu(QString());
    actDeviceSearch = toolsMenu->addAction(QString());
    actDeviceSearch->setObjectName(QStringLiteral("actDeviceSearch"));
    connect(actDeviceSearch, &QAction::triggered, this, [this] {
        // The search gets a callback that adds the slaves it finds to the sensor list and returns
        // that list's answer.
        portToolbar->openDeviceSearch(
            product, [this](const QList<int> &slaves) { return sensorList->addSensors(slaves); });
    });

    // The language menu sits between Tools and Help.
    languagemenu::addTo(menuBar());

    helpMenu = menuBar()->addMenu(QString());
    actAbout = helpMenu->addAction(QString());
    connect(actAbout, &QAction::triggered, this, &MainWindow::onAbout);
    nameMenuEntries();
}

void MainWindow::nameMenuEntries()
{
    fileMenu->setTitle(tr("文件(&F)"));
    actSaveLog->setText(tr("手动保存日志…"));
    actOpenLogDir->setText(tr("打开日志目录"));
    actQuit->setText(tr("退出"));
    recordings->nameMenuEntries();
    viewMenu->setTitle(tr("视图(&V)"));
    actAntialias->setText(tr("曲线抗锯齿（更漂亮，稍费 CPU）"));
    actOnlineProbe->setText(tr("设备在线检测（空闲每 3 秒探活）"));
    productSwitcher->nameMenuEntries();
    toolsMenu->setTitle(tr("工具(&T)"));
    actDeviceSearch->setText(tr("设备搜索…"));
    helpMenu->setTitle(tr("帮助(&H)"));
    actAbout->setText(tr("关于"));
}

void MainWindow::changeEvent(QEvent *event)
{
    // The window's own texts are renewed before the base class handles the event.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QMainWindow::changeEvent(event);
}

void MainWindow::nameLogo()
{
    // logoLabel stays null when the small logo failed to load, and then there is nothing to name.
    if (logoLabel)
        logoLabel->setToolTip(tr("澄岳仪表 Korvu"));
}

// Everything on screen follows the new language; only log lines keep the
// words they were written in. The form's set-up would put its first text
// back under the table: the hint line keeps its message.
// Beside the live value, which shows the selected sensor's value.
void MainWindow::setUpSensorList()
{
    sensorList = new SensorList(*core, *curve->chart(), *messageLog, ui->tabMain);
    ui->horizontalLayoutLiveValue->insertWidget(0, sensorList, 1);
    // The live value starts on the current slave and then follows each slaveAddressChanged.
    curve->setLiveSensor(core->slaveAddress());
    connect(core, &DeviceCore::slaveAddressChanged, this, [this](int slave) { curve->setLiveSensor(slave); });
}

void MainWindow::retranslate()
{
    // retranslateUi resets every form text, the hint line included; wrapping it in renewWithForm
    // lets the hint keep its message.
    paramHint->renewWithForm([this] { ui->retranslateUi(this); });

    nameLogo();
    nameMenuEntries();
    paramBackup->nameMenuEntries();
    // The product menu is rebuilt rather than renamed, so its entries take the new language.
    productSwitcher->rebuildProductMenu();
    updateWindowTitle();
    curve->retranslate();
    sensorList->retranslate();
    params->retranslate();
    debugTab->retranslate();
    // The port state text is written again in the new language.
    portToolbar->showPortState();
    linkHealthPopup->retranslate();
    // Short enough for the status line beside its permanent labels.
    showStatus(tr("界面语言已切换；已记下的日志保持原来的语言"), false);
}

// The table, the frame builder's register list, the defaults and titles
// follow the new product; its chart starts empty.
void MainWindow::showAppliedProduct()
{
    params->showNewProduct();
    debugTab->fillFrameRegisterCombo();
    applyProductToWindow();
    curve->clearForNewProduct();
    // A switch while reconnecting ended the old product's sampling for good.
    core->connection().forgetSamplingResume();
}

void MainWindow::applyProductToWindow()
{
    // Each product application, at startup or on a switch, sets the core back to that product's
    // default slave address and baud rate.
    core->setSlaveAddress(product.defaultSlave);
    core->setBaudRate(product.defaultBaud);
    curve->chart()->updateChartTitles();
    updateWindowTitle();

    // The window icon and the tab corner show the logo at 64 px at most: the
    // 128 px copy decodes in a tiny fraction of the time of the 600 x 500,
    // 16-bit original (a fifth of the start-up), which only the about box needs.
    const QIcon icon(QStringLiteral(":/logo/logo-small.png"));
    // Without the icon neither a window icon nor a logo label is set, and nameLogo later does
    // nothing.
    if (icon.isNull())
        return;
    setWindowIcon(icon);
    // The label is created once; later product applications only set the window icon again.
    if (logoLabel)
        return;
    logoLabel = new QLabel(this);
    // The 64 px pixmap is shrunk to 22 x 22 to fit the tab corner.
    logoLabel->setPixmap(icon.pixmap(64, 64).scaled(22, 22, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    ui->tabWidget->setCornerWidget(logoLabel, Qt::TopRightCorner);
}

void MainWindow::updateWindowTitle()
{
    // The title reads as display name, a double dash, then app name, "-V" and the version, for
    // example "Name —— App-V" followed by the version.
    setWindowTitle(QStringLiteral("%1 —— %2-V%3")
                       .arg(product.shownDisplayName(), product.shownAppName(), appidentity::version()));
}

QMessageBox *MainWindow::createAboutBox()
{
    // A new box is built on each request, parented to the window.
    auto *box = new QMessageBox(this);
    box->setWindowTitle(tr("关于"));
    box->setTextFormat(Qt::RichText);
    // The text is rich text, so the folder path is HTML-escaped; other arguments are inserted as
    // they are.
    box->setText(tr("<h3>澄岳仪表 Korvu</h3><p><b>%1-V%2</b></p><p>当前产品：%3<br>寄存器数量：%4<br>"
                    "通信协议：Modbus RTU<br>Qt %5</p><p>日志目录：%6</p>")
                     .arg(product.shownAppName(), appidentity::version(), product.shownDisplayName(),
                          QString::number(product.registersTotal), QString::fromLatin1(qVersion()),
                          QDir::toNativeSeparators(logsFolder).toHtmlEscaped()));
    const QPixmap logo(QStringLiteral(":/logo/logo.png"));
    // The full logo is decoded only here; when it is missing the box shows no icon.
    if (!logo.isNull())
        box->setIconPixmap(logo.scaled(180, 150, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return box;
}

void MainWindow::onAbout()
{
    QMessageBox *box = createAboutBox();
    // exec blocks until the box closes, so deleting it right after is done once the user has
    // dismissed it.
    box->exec();
    delete box;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Settings are written before the base class handles the close.
    saveSettings();
    QMainWindow::closeEvent(event);
}
