// The debug tab's window side: sending raw frames typed into the send box
// and the frame builder group.
#include "gui/console/consolepanel.h"

#include "core/channel/serialport.h"
#include "core/console/framebuilder.h"
#include "core/device/commandjob.h"
#include "core/device/devicecore.h"
#include "core/product/productconfig.h"
#include "core/report/logformat.h"
#include "core/windowtext.h"
#include "gui/messagelog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpinBox>

namespace {
// How text of HEX byte pairs is sent while HEX mode is off, once the user
// chose to be asked no more: "hex" or "text".
const QString keyHexLookingText = QStringLiteral("console/hexLookingText");
const QString asHexChoice = QStringLiteral("hex");
const QString asTextChoice = QStringLiteral("text");

// Two or more byte pairs and nothing else, as parseHex reads them: the text
// of a frame pasted while HEX mode was off.
bool looksLikeHexBytes(const QString &text)
{
    static const QRegularExpression pairs(
        QStringLiteral("^(?:0[xX])?[0-9A-Fa-f]{2}(?:[\\s,]+(?:0[xX])?[0-9A-Fa-f]{2})+$"));
    return pairs.match(text).hasMatch();
}
} // namespace

ConsolePanel::ConsolePanel(const Widgets &widgets, DeviceCore &core, const ProductConfig &config,
                           MessageLog *messageLog, int firstSlave, QWidget *parentWindow)
    : QObject(parentWindow), ui(widgets), port(core.serialPort()), requests(core.commands()),
      window(parentWindow), product(config), log(messageLog)
{
    ui.btnSend->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    for (int function : {3, 6, 16})
        ui.cmbFrameFunc->addItem(QString(), function);
    nameFrameFunctions();
    ui.spnFrameSlave->setValue(firstSlave);
    ui.edFrameResult->setClearButtonEnabled(true);
    onFrameFunctionChanged();
    connectWidgets();
}

void ConsolePanel::connectWidgets()
{
    // The user decides anew once HEX mode was switched by hand.
    connect(ui.chkHexSend, &QCheckBox::clicked, this, [] { QSettings().remove(keyHexLookingText); });
    connect(ui.btnBuildFrame, &QPushButton::clicked, this, &ConsolePanel::onBuildFrameClicked);
    connect(ui.cmbFrameFunc, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ConsolePanel::onFrameFunctionChanged);
    connect(ui.cmbFrameReg, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ConsolePanel::onFrameRegisterChanged);
    connect(ui.spnFrameAddr, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &ConsolePanel::onFrameAddressChanged);
}

// The bytes go out exactly as typed: no CRC and no line ending is added.
void ConsolePanel::sendTypedBytes()
{
    if (!portOpenForSending())
        return;
    const QString text = ui.txtSend->toPlainText().trimmed();
    const bool hexMode = ui.chkHexSend->isChecked();
    if (hexMode || !looksLikeHexBytes(text)) {
        sendText(text, hexMode);
        return;
    }
    const QString remembered = QSettings().value(keyHexLookingText).toString();
    if (remembered == asHexChoice || remembered == asTextChoice)
        sendText(text, remembered == asHexChoice);
    else
        askHowToSend(text);
}

bool ConsolePanel::portOpenForSending()
{
    if (port.isOpen())
        return true;
    log->reportError(WindowText::tr("串口未打开，无法发送"));
    return false;
}

// The box is window-modal and answered later; the text is sent as it was
// when the user pressed send.
void ConsolePanel::askHowToSend(const QString &text)
{
    auto *box = new QMessageBox(QMessageBox::Question, WindowText::tr("发送方式"),
                                WindowText::tr("发送框里是 HEX 字节，但没有勾选「HEX 发送」。要怎么发送？"),
                                QMessageBox::Cancel, window);
    box->setObjectName(QStringLiteral("boxHowToSend"));
    box->setInformativeText(
        WindowText::tr("按 HEX 发送会勾选「HEX 发送」。记住的选择在手动切换「HEX 发送」后失效。"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *asHex = box->addButton(WindowText::tr("按 HEX 发送"), QMessageBox::AcceptRole);
    QPushButton *asText = box->addButton(WindowText::tr("按文本发送"), QMessageBox::AcceptRole);
    box->setDefaultButton(asHex);
    auto *remember = new QCheckBox(WindowText::tr("记住选择，不再询问"), box);
    remember->setChecked(true);
    box->setCheckBox(remember);
    connect(box, &QMessageBox::finished, this, [this, box, asHex, asText, remember, text] {
        const bool hex = box->clickedButton() == asHex;
        if (!hex && box->clickedButton() != asText)
            return;
        if (remember->isChecked())
            QSettings().setValue(keyHexLookingText, hex ? asHexChoice : asTextChoice);
        if (hex)
            ui.chkHexSend->setChecked(true);
        if (portOpenForSending())
            sendText(text, hex);
    });
    box->open();
}

void ConsolePanel::sendText(const QString &text, bool asHex)
{
    if (!asHex) {
        if (!text.isEmpty())
            requests.sendTyped(text.toLocal8Bit());
        return;
    }
    QString error;
    const QByteArray bytes = SerialPort::parseHex(text, &error);
    if (!error.isEmpty()) {
        log->reportError(WindowText::tr("发送取消：%1").arg(error));
        return;
    }
    requests.sendTyped(bytes);
}

void ConsolePanel::retranslate()
{
    nameFrameFunctions();
    nameFrameRegisterItems();
}

void ConsolePanel::fillFrameRegisterCombo()
{
    const QSignalBlocker blocker(ui.cmbFrameReg);
    ui.cmbFrameReg->clear();
    ui.cmbFrameReg->addItem(QString(), -1);
    for (const FieldSpec &field : product.fields)
        ui.cmbFrameReg->addItem(QString(), int(field.address));
    nameFrameRegisterItems();
    ui.cmbFrameReg->setCurrentIndex(0);
}

// Item 0 is the typed address, then one item per field of the product.
void ConsolePanel::nameFrameRegisterItems()
{
    ui.cmbFrameReg->setItemText(0, WindowText::tr("自定义（手填地址）"));
    for (int i = 0; i < product.fields.size(); ++i)
        ui.cmbFrameReg->setItemText(i + 1, frameRegisterItemText(product.fields.at(i)));
}

// Items in the order 03, 06, 10 (hexadecimal function codes).
void ConsolePanel::nameFrameFunctions()
{
    const QStringList names{WindowText::tr("03 读寄存器"), WindowText::tr("06 写一个（16 位）"),
                            WindowText::tr("10 写多个（32 位）")};
    for (int i = 0; i < names.size(); ++i)
        ui.cmbFrameFunc->setItemText(i, names.at(i));
}

// Reads take no value, single writes exactly one register.
void ConsolePanel::onFrameFunctionChanged()
{
    const int function = ui.cmbFrameFunc->currentData().toInt();
    ui.labFrameValue->setEnabled(function != 3);
    ui.edFrameValue->setEnabled(function != 3);
    ui.labFrameCount->setEnabled(function != 6);
    ui.spnFrameCount->setEnabled(function != 6);
    // Setting the maximum clamps the count into the new range.
    if (function == 3) {
        ui.spnFrameCount->setMaximum(125);
    } else if (function == 16) {
        ui.spnFrameCount->setMaximum(99);
    } else {
        ui.spnFrameCount->setMaximum(1);
        if (function == 6)
            ui.spnFrameCount->setValue(1);
    }
    matchCountToPickedField();
}

// A multiple write of a picked field writes it whole: one or two registers.
void ConsolePanel::matchCountToPickedField()
{
    if (ui.cmbFrameFunc->currentData().toInt() != 16 || ui.cmbFrameReg->currentIndex() <= 0)
        return;
    const int address = ui.cmbFrameReg->currentData().toInt();
    for (const FieldSpec &field : qAsConst(product.fields)) {
        if (field.address == address) {
            ui.spnFrameCount->setValue(field.words);
            return;
        }
    }
}

void ConsolePanel::onFrameRegisterChanged(int index)
{
    if (index <= 0)
        return;
    const int address = ui.cmbFrameReg->itemData(index).toInt();
    if (address < 0)
        return;
    const QSignalBlocker blocker(ui.spnFrameAddr);
    ui.spnFrameAddr->setValue(address);
    matchCountToPickedField();
}

void ConsolePanel::onFrameAddressChanged(int value)
{
    const QSignalBlocker blocker(ui.cmbFrameReg);
    ui.cmbFrameReg->setCurrentIndex(qMax(0, ui.cmbFrameReg->findData(value)));
    matchCountToPickedField();
}

// Nothing is sent or logged: the frame lands in the send box with HEX mode
// on, and a refusal only replaces the text of the result box.
void ConsolePanel::onBuildFrameClicked()
{
    QString error;
    const QByteArray frame = builtFrame(&error);
    if (frame.isEmpty()) {
        ui.edFrameResult->setText(error);
        return;
    }
    const QString hex = logformat::hexBytes(frame);
    ui.edFrameResult->setText(hex);
    ui.txtSend->setPlainText(hex);
    ui.chkHexSend->setChecked(true);
}

QByteArray ConsolePanel::builtFrame(QString *error)
{
    return buildFrame({quint8(ui.spnFrameSlave->value()), ui.cmbFrameFunc->currentData().toInt(),
                       quint16(ui.spnFrameAddr->value()), ui.spnFrameCount->value(), ui.edFrameValue->text()},
                      error);
}
