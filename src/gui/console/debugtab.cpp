#include "gui/console/debugtab.h"

#include "core/device/deviceconnection.h"
#include "core/device/devicecore.h"
#include "gui/console/consolepanel.h"
#include "gui/messagelog.h"
#include "ui_debugtab.h"

#include <QTabWidget>
#include <QVBoxLayout>

DebugTab::DebugTab(QTabWidget *tabWidget, QWidget *debugPage, DeviceCore &deviceCore,
                   const ProductConfig &config, MessageLog *messageLog, QWidget *parentWindow)
    : QObject(parentWindow), tabs(tabWidget), page(debugPage), core(deviceCore), product(config),
      log(messageLog), window(parentWindow), firstSlave(deviceCore.slaveAddress())
{
    connect(tabs, &QTabWidget::currentChanged, this, &DebugTab::buildOnFirstShow);
    connect(&core.connection(), &DeviceConnection::openStateChanged, this, [this](bool open) {
        if (open)
            focusSendBox();
    });
}

DebugTab::~DebugTab()
{
    delete ui;
}

bool DebugTab::hexSend() const
{
    return ui ? ui->chkHexSend->isChecked() : hexSendBeforeBuilt;
}

void DebugTab::setHexSend(bool on)
{
    if (ui)
        ui->chkHexSend->setChecked(on);
    else
        hexSendBeforeBuilt = on;
}

void DebugTab::fillFrameRegisterCombo()
{
    if (console)
        console->fillFrameRegisterCombo();
}

// Built later, the page takes its texts in the language of that moment.
void DebugTab::retranslate()
{
    if (!ui)
        return;
    ui->retranslateUi(tools);
    console->retranslate();
}

// The send box takes the focus once a port has opened, when it is on
// screen: keys typed into a box out of sight would be lost to the user.
void DebugTab::focusSendBox()
{
    if (ui && ui->txtSend->isVisible())
        ui->txtSend->setFocus();
}

void DebugTab::buildOnFirstShow(int index)
{
    if (tabs->widget(index) == page && !ui)
        build();
}

void DebugTab::build()
{
    // The tools are built on a widget of their own, hidden until they are
    // styled and placed at the page's size, also when the page is on screen
    // already.
    tools = new QWidget(page);
    ui = new Ui::DebugTab;
    ui->setupUi(tools);
    console = new ConsolePanel({ui->txtSend, ui->chkHexSend, ui->btnSend, ui->cmbFrameFunc, ui->cmbFrameReg,
                                ui->spnFrameSlave, ui->spnFrameAddr, ui->labFrameCount, ui->spnFrameCount,
                                ui->labFrameValue, ui->edFrameValue, ui->btnBuildFrame, ui->edFrameResult},
                               core, product, log, firstSlave, window);
    console->fillFrameRegisterCombo();
    ui->chkHexSend->setChecked(hexSendBeforeBuilt);
    connect(ui->btnSend, &QPushButton::clicked, console, &ConsolePanel::sendTypedBytes);
    connect(ui->btnClearLog, &QPushButton::clicked, log, &MessageLog::clearView);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tools);
    tools->setGeometry(page->rect());
    tools->show();
    // Filled at its size, the trace also knows how wide its longest line is.
    log->setFrameView(ui->txtLog);
}
