/*
 * Builds and wires the main window. One serial port feeds three Modbus masters for parameters,
 * curves and the probe, and a message log takes events, traced frames and status. The
 * constructor's order matters: the log exists before the controllers that write to it, the product
 * is loaded before the chart markers, parameter table and command bar that take it, and settings
 * are restored before table edits are tracked. Texts set in code are gathered in applyCodeTexts,
 * nameMenuEntries and the parts' own retranslate calls, so a LanguageChange can redo all of them.
 * Closing saves the settings; destruction stops quick logging and CSV recording before the widgets
 * go.
 */
#include "app/mainwindow.h"

#include "app/appidentity.h"
#include "app/datapaths.h"
#include "app/elidedlabel.h"
#include "app/language.h"
#include "app/messagelog.h"
#include "console/logfilecontroller.h"
#include "curve/chartmarkerlines.h"
#include "curve/chartview.h"
#include "curve/sampler.h"
#include "curve/trendchart.h"
#include "modbus/linkhealthbinder.h"
#include "modbus/linkhealthpopup.h"
#include "params/batchwriter.h"
#include "params/fieldcodec.h"
#include "params/parambackuppanel.h"
#include "params/paramtable.h"
#include "product/commandbar.h"
#include "resources/lmvresources.h"
#include "serial/devicesearchdialog.h"
#include "serial/linksupervisor.h"
#include "ui_mainwindow.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QDir>
#include <QIcon>
#include <QKeySequence>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent), ui(new Ui::MainWindow), logsFolder(datapaths::logsDir())
{
    lmv::initResources();
    ui->setupUi(this);
    // The form's hint text is kept so retranslate can tell whether the hint still shows it or a
    // reported message has replaced it.
    formParamHint = ui->labParamHint->text();
    setWindowTitle(QApplication::applicationDisplayName());

    // The log comes first because LogFileController, created next, and later parts write to it.
    messageLog = new MessageLog(ui->txtLog, ui->labStatus, this);
    setUpEventsView();
    logFiles = new LogFileController(messageLog, ui->chkQuickLog, ui->labParamHint, logsFolder, this);
    // connectPortAndMasters makes this timer single-shot and connects it, so the timer must exist
    // before that call.
    readTimeoutTimer = new QTimer(this);
    readTimeoutTimer->setObjectName(QStringLiteral("readTimeoutTimer"));
    ui->btnSend->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));

    // The items get empty texts here and carry the function codes 3, 6 and 16 as data; their texts
    // are set later by applyCodeTexts.
    for (int function : {3, 6, 16})
        ui->cmbFrameFunc->addItem(QString(), function);
    // The frame builder starts with the same slave address as the connection box.
    ui->spnFrameSlave->setValue(ui->spnSlaveAddr->value());
    ui->edFrameResult->setClearButtonEnabled(true);
    onFrameFunctionChanged();

    connectDebugConsole();
    connectPortAndMasters();
    createSampler();

    // The product must be loaded before ChartMarkerLines, ParamTable and CommandBar are built,
    // since each takes it.
    loadStartupProduct();
    fillBaudList();
    setUpStatusBar();
    setUpBaudSwitch();
    setUpLinkSupervision();
    setUpPortBox();
    setUpChart();
    chartMarkers = new ChartMarkerLines(trendChart, product, this);
    paramTable = new ParamTable(ui->tblParams, product, this);
    buildParamTable();
    // The command bar gets the port, the parameter master, the log, the slave box and a callback
    // that tells whether a batch write is running.
    commandBar = new CommandBar(
        product, {port, paramRtu, *messageLog, ui->spnSlaveAddr, [this] { return batchWriteBusy(); }}, this);
    // The command bar's widget is placed right after the write button in the parameter tool row.
    ui->horizontalLayoutParamTools->insertWidget(
        ui->horizontalLayoutParamTools->indexOf(ui->btnWriteParam) + 1, commandBar->widget());
    // Needs the baud list filled, since it selects the product's default rate by its text, and the
    // command bar created, since it rebuilds it.
    applyProductToWindow();
    buildMenus();
    on_btnRefresh_clicked();

    // The two panes share spare room in the ratio 2 to 3; 500 and 600 are the starting sizes
    // before restoreSettings runs.
    ui->splitterMain->setStretchFactor(0, 2);
    ui->splitterMain->setStretchFactor(1, 3);
    ui->splitterMain->setSizes({500, 600});

    restoreSettings();

    setUpBatchWrite();
    // Only now: building the table and restoring must not count as edits.
    connect(ui->tblParams, &QTableWidget::itemChanged, this, &MainWindow::onParamItemChanged);
    applyCodeTexts();
    // Installed on the application, the window's event filter sees events for every object, not
    // only its own.
    qApp->installEventFilter(this);

    updateOpenButton(false);
    linkSupervisor->updateConnectionLabel();
    appendLog(tr("CSV 记录和日志文件保存在：%1").arg(QDir::toNativeSeparators(logsFolder)));
}

// Quick saving ends first, so its file gets the footer while the window is
// whole; the CSV message then reaches only the history.
MainWindow::~MainWindow()
{
    // A cell editor still open commits when the widgets go, after this body:
    // no edit handler may run on the half-destroyed window then.
    disconnect(ui->tblParams, nullptr, this, nullptr);
    logFiles->stopQuickLog();
    sampler->stopCsvRecording();
    delete ui;
}

void MainWindow::appendLog(const QString &message) { messageLog->appendLog(message); }

void MainWindow::logFrame(bool isTx, const QByteArray &frame) { messageLog->logFrame(isTx, frame); }

void MainWindow::showStatus(const QString &text, bool isError) { messageLog->showStatus(text, isError); }

const QStringList &MainWindow::logLines() const { return messageLog->logLines(); }

void MainWindow::refuse(const QString &message)
{
    messageLog->reportError(message);
}

void MainWindow::appendError(const QString &message)
{
    messageLog->appendError(message);
}

void MainWindow::on_btnClearLog_clicked() { messageLog->clearView(); }

// Under the chart, so failures are seen while working on the main tab; the
// user may fold it away (remembered with the other settings).
void MainWindow::setUpEventsView()
{
    messageLog->setEventView(ui->txtEvents);
    connect(ui->btnClearEvents, &QPushButton::clicked, messageLog, &MessageLog::clearEvents);
    connect(ui->btnToggleEvents, &QToolButton::toggled, this, [this](bool shown) {
        ui->txtEvents->setVisible(shown);
        ui->btnToggleEvents->setArrowType(shown ? Qt::DownArrow : Qt::RightArrow);
    });
}

// Every received byte reaches the three fed masters in this order; each one
// assembles and checks frames on its own.
void MainWindow::connectPortAndMasters()
{
    // onSerialDataReceived is connected before the masters, so it sees each chunk before any
    // master parses it.
    connect(&port, &SerialPort::received, this, &MainWindow::onSerialDataReceived);
    connect(&port, &SerialPort::errorOccurred, this, &MainWindow::onSerialError);
    connect(&port, &SerialPort::stateChanged, this, &MainWindow::onSerialOpenStateChanged);
    connect(&port, &SerialPort::received, &paramRtu, &ModbusRtu::feed);
    connect(&paramRtu, &ModbusRtu::registersRead, this, &MainWindow::onRegistersRead);
    connect(&paramRtu, &ModbusRtu::exceptionReceived, this, &MainWindow::onModbusException);
    connect(&paramRtu, &ModbusRtu::frameDiscarded, this, &MainWindow::onModbusDiscarded);
    // Only answers to its own requests: the probe's answer, like the probe, is not traced.
    connect(&paramRtu, &ModbusRtu::frameReceived, this,
            [this](const QByteArray &frame) { logFrame(false, frame); });
    // Single-shot: each start arms one timeout, which onReadTimeout handles.
    readTimeoutTimer->setSingleShot(true);
    connect(readTimeoutTimer, &QTimer::timeout, this, &MainWindow::onReadTimeout);
    connect(&port, &SerialPort::received, &curveRtu, &ModbusRtu::feed);
    connect(&port, &SerialPort::received, &probeRtu, &ModbusRtu::feed);
    // An answer to one master's request passes the others without a discard.
    paramRtu.setFellowMasters({&curveRtu, &probeRtu});
    curveRtu.setFellowMasters({&paramRtu, &probeRtu});
    probeRtu.setFellowMasters({&paramRtu, &curveRtu});
}

// False while sampler is still null, as it is before createSampler runs in the constructor.
bool MainWindow::samplingRunning() const { return sampler && sampler->isRunning(); }

bool MainWindow::batchWriteBusy() const { return batchWriter->batchWriteBusy(); }

void MainWindow::buildParamTable()
{
    // The frame builder's register combo is refilled each time the table is built.
    paramTable->build();
    fillFrameRegisterCombo();
}

void MainWindow::fillBaudList()
{
    ui->cmbBaud->clear();
    // Each entry shows the rate as text and carries it as item data; applyProductToWindow later
    // selects an entry by its text.
    for (int rate : fieldcodec::standardBaudRates())
        ui->cmbBaud->addItem(QString::number(rate), rate);
}

void MainWindow::setUpStatusBar()
{
    ui->labStatus->setMinimumWidth(240);
    ui->labStatus->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ui->labStatus->setContentsMargins(6, 0, 0, 0);
    // With stretch 1 the status text takes all spare width; the link health button and connection
    // label are added as permanent widgets to its right.
    statusBar()->addWidget(ui->labStatus, 1);

    // Paths and explanations can be long: neither line may widen the window.
    elidedlabel::elideWithToolTip(ui->labStatus);
    elidedlabel::elideWithToolTip(ui->labParamHint);

    // Link health watches the port and all three masters.
    linkHealth = new LinkHealthBinder(port, {&paramRtu, &curveRtu, &probeRtu}, this);
    linkHealthPopup = new LinkHealthPopup(linkHealth, this);
    statusBar()->addPermanentWidget(linkHealthPopup->button(), 0);

    connectionLabel = new QLabel(this);
    connectionLabel->setMinimumWidth(300);
    connectionLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    statusBar()->addPermanentWidget(connectionLabel, 0);
}

// The entries get their texts from nameMenuEntries.
void MainWindow::buildMenus()
{
    fileMenu = menuBar()->addMenu(QString());
    actSaveLog = fileMenu->addAction(QString());
    actSaveLog->setShortcut(QKeySequence::Save);
    connect(actSaveLog, &QAction::triggered, this, [this] { logFiles->saveLogManually(); });
    actOpenLogDir = fileMenu->addAction(QString());
    connect(actOpenLogDir, &QAction::triggered, this, &MainWindow::onOpenLogDir);
    fileMenu->addSeparator();
    // The backup panel adds its own entries between two separators and names them itself;
    // retranslate calls its nameMenuEntries.
    paramBackup = new ParamBackupPanel(product, paramTable, messageLog, this);
    paramBackup->addMenuEntries(fileMenu);
    fileMenu->addSeparator();
    actQuit = fileMenu->addAction(QString());
    actQuit->setShortcut(QKeySequence::Quit);
    // Quit goes through close(), so closeEvent still saves the settings.
    connect(actQuit, &QAction::triggered, this, &QWidget::close);

    viewMenu = menuBar()->addMenu(QString());
    actAntialias = viewMenu->addAction(QString());
    actAntialias->setCheckable(true);
    connect(actAntialias, &QAction::toggled, this,
            [this](bool on) { TrendChart::setAntialiasing(trendChart->view(), on); });
    actOnlineProbe = viewMenu->addAction(QString());
    actOnlineProbe->setCheckable(true);
    // The probe starts enabled; every toggle goes straight to the link supervisor, which
    // setUpLinkSupervision has already created by the time buildMenus runs.
    actOnlineProbe->setChecked(true);
    connect(actOnlineProbe, &QAction::toggled, linkSupervisor, &LinkSupervisor::setOnlineProbeEnabled);

    productMenu = menuBar()->addMenu(QString());
    actReloadProducts = productMenu->addAction(QString());
    connect(actReloadProducts, &QAction::triggered, this, &MainWindow::onReloadProducts);
    productMenu->addSeparator();
    // The product entries follow the separator; retranslate rebuilds them so they follow the
    // language.
    rebuildProductMenu();

    toolsMenu = menuBar()->addMenu(QString());
    actDeviceSearch = toolsMenu->addAction(QString());
    actDeviceSearch->setObjectName(QStringLiteral("actDeviceSearch"));
    connect(actDeviceSearch, &QAction::triggered, this, &MainWindow::openDeviceSearch);

    buildLanguageMenu();

    helpMenu = menuBar()->addMenu(QString());
    actAbout = helpMenu->addAction(QString());
    connect(actAbout, &QAction::triggered, this, &MainWindow::onAbout);
    nameMenuEntries();
}

// Runs once from buildMenus and again from retranslate, so every menu text here follows the
// current translators.
void MainWindow::nameMenuEntries()
{
    fileMenu->setTitle(tr("文件(&F)"));
    actSaveLog->setText(tr("手动保存日志…"));
    actOpenLogDir->setText(tr("打开日志目录"));
    actQuit->setText(tr("退出"));
    viewMenu->setTitle(tr("视图(&V)"));
    actAntialias->setText(tr("曲线抗锯齿（更漂亮，稍费 CPU）"));
    actOnlineProbe->setText(tr("设备在线检测（空闲每 3 秒探活）"));
    productMenu->setTitle(tr("产品(&P)"));
    actReloadProducts->setText(tr("重新加载产品配置"));
    toolsMenu->setTitle(tr("工具(&T)"));
    actDeviceSearch->setText(tr("设备搜索…"));
    helpMenu->setTitle(tr("帮助(&H)"));
    actAbout->setText(tr("关于"));
}

// Written in both languages and never translated, so that whoever lands in a
// language they cannot read still finds the way back; each entry names its
// language in that language.
void MainWindow::buildLanguageMenu()
{
    QMenu *languageMenu = menuBar()->addMenu(QStringLiteral("语言 / &Language"));
    languageMenu->setObjectName(QStringLiteral("menuLanguage"));
    // The group is exclusive, so checking one language unchecks the other.
    auto *choices = new QActionGroup(languageMenu);
    const QList<QPair<UiLanguage, QString>> entries{{UiLanguage::Chinese, QStringLiteral("中文")},
                                                    {UiLanguage::English, QStringLiteral("English")}};
    for (const auto &entry : entries) {
        QAction *action = languageMenu->addAction(entry.second);
        action->setCheckable(true);
        // The entry for the language in use starts checked.
        action->setChecked(entry.first == language::current());
        choices->addAction(action);
        const UiLanguage choice = entry.first;
        connect(action, &QAction::triggered, this, [this, choice] { switchLanguage(choice); });
    }
}

// The translators change at once; the window follows through the LanguageChange event.
void MainWindow::switchLanguage(UiLanguage choice)
{
    // The choice is remembered even when it is already current; apply runs only on a change, which
    // then raises the LanguageChange that calls retranslate.
    language::remember(choice);
    if (choice != language::current())
        language::apply(choice);
}

void MainWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QMainWindow::changeEvent(event);
}

void MainWindow::applyCodeTexts()
{
    nameFrameFunctions();
    ui->btnReadAll->setToolTip(tr("快捷键 Ctrl+Enter：一次读回全部参数"));
    ui->btnWriteParam->setToolTip(tr("快捷键 Alt+Enter：把改过的参数一次性写入设备"));
    // logoLabel exists only after applyProductToWindow found the logo icon; without it the tooltip
    // is skipped.
    if (logoLabel)
        logoLabel->setToolTip(tr("澄岳仪表 Korvu"));
}

// Everything on screen follows the new language except what was reported
// before: log lines and the hint under the table keep their words.
void MainWindow::retranslate()
{
    // retranslateUi resets the hint to the form's text. If the hint showed a reported message, for
    // example one from a save, it differs from formParamHint and is put back after the reset.
    const QString shownHint = ui->labParamHint->text();
    const bool hintIsFormText = shownHint == formParamHint;
    ui->retranslateUi(this);
    // The new language's form text becomes the reference for the next switch.
    formParamHint = ui->labParamHint->text();
    if (!hintIsFormText)
        ui->labParamHint->setText(shownHint);

    applyCodeTexts();
    nameMenuEntries();
    paramBackup->nameMenuEntries();
    rebuildProductMenu();
    updateWindowTitle();
    // The open button's text depends on the port state, so it is set again with the current state.
    updateOpenButton(port.isOpen());
    sampler->showStartButtonState();
    paramTable->retranslate();
    nameFrameRegisterItems();
    trendChart->retranslate();
    chartMarkers->retranslate();
    commandBar->retranslate();
    linkHealthPopup->retranslate();
    linkSupervisor->updateConnectionLabel();
    showStatus(tr("界面语言已切换；日志里已有的内容保持原来的语言，新消息使用新语言"), false);
}

void MainWindow::applyProductToWindow()
{
    ui->spnSlaveAddr->setValue(product.defaultSlave);
    // Selected by text: a default rate missing from the list leaves the current choice unchanged.
    const int baudIndex = ui->cmbBaud->findText(QString::number(product.defaultBaud));
    if (baudIndex >= 0)
        ui->cmbBaud->setCurrentIndex(baudIndex);
    trendChart->updateChartTitles();
    // Checked because the constructor's call could come before the command bar is created.
    if (commandBar)
        commandBar->rebuild();
    updateWindowTitle();

    // The window icon and the tab corner show the logo at 64 px at most: the
    // 128 px copy decodes in a tiny fraction of the time of the 600 x 500,
    // 16-bit original (a fifth of the start-up), which only the about box needs.
    const QIcon icon(QStringLiteral(":/logo/logo-small.png"));
    // Without the icon resource neither the window icon nor the corner logo is set.
    if (icon.isNull())
        return;
    setWindowIcon(icon);
    // The corner label is created once; later calls only set the window icon again.
    if (logoLabel)
        return;
    logoLabel = new QLabel(this);
    // The 64 px pixmap is scaled down to 22 px for the tab corner.
    logoLabel->setPixmap(icon.pixmap(64, 64).scaled(22, 22, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    ui->tabWidget->setCornerWidget(logoLabel, Qt::TopRightCorner);
}

// The search needs the port to itself; the dialog says so while the window holds it.
void MainWindow::openDeviceSearch()
{
    // The callback reports the port as taken while it is open or the supervisor is reconnecting,
    // so the dialog can say so.
    auto *dialog = new DeviceSearchDialog(
        product, chosenPortName(), ui->cmbBaud->currentData().toInt(),
        [this] { return port.isOpen() || linkSupervisor->isReconnecting(); }, this);
    // Deletes itself when closed; open() shows it window-modal and returns at once, so the window
    // stays alive behind it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &DeviceSearchDialog::deviceChosen, this, [this](const DeviceSearchResult &found) {
        // A found device fills the connection boxes only while the port is closed; while it is
        // open the find is ignored.
        if (!port.isOpen())
            DeviceSearchDialog::useFind(found, {ui->cmbPort, ui->cmbBaud, ui->spnSlaveAddr, ui->btnOpen});
    });
    dialog->open();
}

void MainWindow::updateWindowTitle()
{
    // The title is the product's display name, then its app name and the program version joined by
    // -V.
    setWindowTitle(QStringLiteral("%1 —— %2-V%3")
                       .arg(product.shownDisplayName(), product.shownAppName(), appidentity::version()));
}

void MainWindow::updateOpenButton(bool open)
{
    ui->btnOpen->setText(open ? tr("关闭串口") : tr("打开串口"));
    ui->btnOpen->setEnabled(true);
    // While the port is open its choice and the refresh button are locked.
    ui->cmbPort->setEnabled(!open);
    ui->btnRefresh->setEnabled(!open);
    updateBaudBox();
}

QMessageBox *MainWindow::createAboutBox()
{
    auto *box = new QMessageBox(this);
    box->setWindowTitle(tr("关于"));
    box->setTextFormat(Qt::RichText);
    box->setText(tr("<h3>澄岳仪表 Korvu</h3><p><b>%1-V%2</b></p><p>当前产品：%3<br>寄存器数量：%4<br>"
                    "通信协议：Modbus RTU<br>Qt %5</p><p>日志目录：%6</p>")
                     .arg(product.shownAppName(), appidentity::version(), product.shownDisplayName(),
                          QString::number(product.registersTotal), QString::fromLatin1(qVersion()),
                          QDir::toNativeSeparators(logsFolder).toHtmlEscaped()));
    // The full-size logo is decoded only here, when the about box is built.
    const QPixmap logo(QStringLiteral(":/logo/logo.png"));
    if (!logo.isNull())
        box->setIconPixmap(logo.scaled(180, 150, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return box;
}

void MainWindow::onAbout()
{
    QMessageBox *box = createAboutBox();
    // exec blocks until the box is closed; the box is deleted right after.
    box->exec();
    delete box;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Settings are saved on every close request, before the base handler accepts the event.
    saveSettings();
    QMainWindow::closeEvent(event);
}
