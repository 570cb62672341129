/*
 * Lets the user look for a sensor on one port over a range of slave addresses and a chosen set of
 * baud rates. Each change to the port, the address bounds or the ticked rates rebuilds the search
 * plan and shows its try count and longest duration. startSearch checks the link, the port name
 * and the plan, clears the old finds, and hands the plan to DeviceSearch. That object's progress,
 * found and finished signals drive the bar, the list and the state line. Choosing a find cancels
 * any running search, emits deviceChosen and accepts the dialog.
 */
#include "gui/connection/devicesearchdialog.h"

#include "core/params/fieldcodec.h"
#include "core/sampling/sensorroster.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// The ticked rates are stored as number strings, for example "9600", and buildRateBoxes matches
// them against each box's text.
const QString rateSettingsKey = QStringLiteral("search/baudRates");
// Box i goes to row i / 5 and column i % 5, so the eighth rate (index 7) lands in row 1, column 2.
constexpr int ratesPerRow = 5;
} // namespace

DeviceSearchDialog::DeviceSearchDialog(const ProductConfig &searched, const QString &portName,
                                       int lastUsedBaud, std::function<bool()> windowLinkInUse,
                                       QWidget *parent)
    : QDialog(parent), product(searched), lastBaud(lastUsedBaud), linkInUse(std::move(windowLinkInUse))
{
    setObjectName(QStringLiteral("dlgDeviceSearch"));
    setWindowTitle(tr("设备搜索"));
    buildForm();
    for (const SerialPort::PortListing &listed : SerialPort::availablePorts())
        portBox->addItem(listed.name);
    // A port name that is no longer listed is still added, so that setCurrentText can show it. An
    // empty name is never added.
    if (portBox->findText(portName) < 0 && !portName.isEmpty())
        portBox->addItem(portName);
    portBox->setCurrentText(portName);

    connect(portBox, &QComboBox::currentTextChanged, this, &DeviceSearchDialog::showEstimate);
    connect(firstAddress, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &DeviceSearchDialog::showEstimate);
    connect(lastAddress, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &DeviceSearchDialog::showEstimate);
    // Each tick or untick saves the rate choice and recomputes the estimate straight away.
    for (QCheckBox *box : qAsConst(rateBoxes)) {
        connect(box, &QCheckBox::toggled, this, [this] {
            rememberRates();
            showEstimate();
        });
    }
    connect(startButton, &QPushButton::clicked, this, &DeviceSearchDialog::startSearch);
    // Cancel goes straight to the search. The dialog learns the outcome only through the finished
    // signal.
    connect(cancelButton, &QPushButton::clicked, &search, &DeviceSearch::cancel);
    connect(addToSensorsButton, &QPushButton::clicked, this, &DeviceSearchDialog::addFindsToSensors);
    connect(&search, &DeviceSearch::progress, this, &DeviceSearchDialog::onProgress);
    connect(&search, &DeviceSearch::found, this, &DeviceSearchDialog::onFound);
    connect(&search, &DeviceSearch::finished, this, &DeviceSearchDialog::onFinished);
    // Enter on a selected find chooses it too; else the dialog's default button would
    // start a new search and throw the finds away.
    connect(resultList, &QListWidget::itemClicked, this, &DeviceSearchDialog::onResultChosen);
    connect(resultList, &QListWidget::itemActivated, this, &DeviceSearchDialog::onResultChosen);
    // Runs after all widgets exist: with no finds yet, it leaves only the start button and the
    // inputs enabled.
    setSearching(false);
    showEstimate();
}

void DeviceSearchDialog::buildForm()
{
    portBox = new QComboBox(this);
    portBox->setObjectName(QStringLiteral("cmbSearchPort"));
    portBox->setEditable(true);
    firstAddress = new QSpinBox(this);
    firstAddress->setObjectName(QStringLiteral("spnSearchFirst"));
    lastAddress = new QSpinBox(this);
    lastAddress->setObjectName(QStringLiteral("spnSearchLast"));
    // Both bounds share the plan's address limits. Whether first exceeds last is left to makePlan
    // to judge.
    for (QSpinBox *box : {firstAddress, lastAddress})
        box->setRange(searchplan::lowestAddress, searchplan::highestAddress);
    firstAddress->setValue(searchplan::defaultFirstAddress);
    lastAddress->setValue(searchplan::defaultLastAddress);

    auto *range = new QHBoxLayout;
    range->addWidget(firstAddress);
    range->addWidget(new QLabel(QStringLiteral("–"), this));
    range->addWidget(lastAddress);
    range->addStretch();
    auto *form = new QFormLayout;
    form->addRow(tr("串口"), portBox);
    form->addRow(tr("从机地址"), range);
    form->addRow(tr("波特率"), buildRateBoxes());

    estimate = new QLabel(this);
    estimate->setObjectName(QStringLiteral("labSearchEstimate"));
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("barSearch"));
    trying = new QLabel(this);
    trying->setObjectName(QStringLiteral("labSearchTrying"));
    resultList = new QListWidget(this);
    resultList->setObjectName(QStringLiteral("lstSearchResults"));
    resultList->setToolTip(tr("单击一个结果：用它的串口、波特率和从机地址打开串口"));
    state = new QLabel(this);
    state->setObjectName(QStringLiteral("labSearchState"));
    state->setWordWrap(true);
    startButton = new QPushButton(tr("开始搜索"), this);
    startButton->setObjectName(QStringLiteral("btnStartSearch"));
    cancelButton = new QPushButton(tr("取消搜索"), this);
    cancelButton->setObjectName(QStringLiteral("btnCancelSearch"));
    addToSensorsButton = new QPushButton(tr("添加到传感器列表"), this);
    addToSensorsButton->setObjectName(QStringLiteral("btnAddFindsToSensors"));
    addToSensorsButton->setToolTip(
        tr("把找到的所有设备的从机地址加入主窗口的传感器列表，一起采集；已在列表中的不重复添加"));
    // Not an auto-default button, so Enter in the dialog never triggers it.
    addToSensorsButton->setAutoDefault(false);
    // Hidden until offerSensorList supplies an adder.
    addToSensorsButton->hide();

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(addToSensorsButton);
    buttons->addStretch();
    buttons->addWidget(startButton);
    buttons->addWidget(cancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(estimate);
    layout->addWidget(progressBar);
    layout->addWidget(trying);
    layout->addWidget(resultList, 1);
    layout->addWidget(state);
    layout->addLayout(buttons);
    resize(460, 380);
}

// The rates ticked at the last search, all of them the first time.
QLayout *DeviceSearchDialog::buildRateBoxes()
{
    const QStringList remembered = QSettings().value(rateSettingsKey).toStringList();
    auto *grid = new QGridLayout;
    const QList<int> rates = fieldcodec::standardBaudRates();
    for (int i = 0; i < rates.size(); ++i) {
        auto *box = new QCheckBox(QString::number(rates.at(i)), this);
        box->setObjectName(QStringLiteral("chkSearchBaud%1").arg(rates.at(i)));
        box->setChecked(remembered.isEmpty() || remembered.contains(box->text()));
        // The box text is the plain rate number, which is what chosenRates parses and what
        // rememberRates stores.
        grid->addWidget(box, i / ratesPerRow, i % ratesPerRow);
        rateBoxes << box;
    }
    return grid;
}

QList<int> DeviceSearchDialog::chosenRates() const
{
    QList<int> rates;
    for (const QCheckBox *box : rateBoxes) {
        if (box->isChecked())
            rates << box->text().toInt();
    }
    return rates;
}

// A choice without any rate cannot be searched, so it is not kept.
void DeviceSearchDialog::rememberRates() const
{
    QStringList rates;
    for (int rate : chosenRates())
        rates << QString::number(rate);
    if (!rates.isEmpty())
        QSettings().setValue(rateSettingsKey, rates);
}

// The plan's order (likeliest first) for the ticked rates.
bool DeviceSearchDialog::currentPlan(searchplan::Plan *plan, QString *error) const
{
    const QList<int> chosen = chosenRates();
    // The error is returned through the out-parameter, which both callers display.
    if (chosen.isEmpty()) {
        *error = tr("请至少勾选一个波特率");
        return false;
    }
    if (!searchplan::makePlan(product, lastBaud, firstAddress->value(), lastAddress->value(), plan, error))
        return false;
    QList<int> rates;
    // The filter walks the plan's order, not the boxes' slowest-first order. If the plan lists
    // 19200 before 9600 and both are ticked, 19200 stays first.
    for (int rate : qAsConst(plan->baudRates)) {
        if (chosen.contains(rate))
            rates << rate;
    }
    plan->baudRates = rates;
    // The port is fitted after the rate filter, using the name as typed with the surrounding
    // spaces removed.
    searchplan::fitToPort(plan, portBox->currentText().trimmed());
    return true;
}

void DeviceSearchDialog::showEstimate()
{
    searchplan::Plan plan;
    QString error;
    // An unusable choice shows its reason in the estimate label instead of a duration.
    if (!currentPlan(&plan, &error)) {
        estimate->setText(error);
        return;
    }
    estimate->setText(tr("共 %1 次尝试，最长耗时%2")
                          .arg(plan.tryCount())
                          .arg(searchplan::durationText(searchplan::estimatedDurationMs(plan))));
}

void DeviceSearchDialog::startSearch()
{
    // The checks run in order (link, port name, plan), and none of them touches the finds or the
    // progress bar.
    if (linkInUse()) {
        state->setText(tr("串口正在使用：请先在主窗口关闭串口，再开始搜索"));
        return;
    }
    const QString portName = portBox->currentText().trimmed();
    if (portName.isEmpty()) {
        state->setText(tr("没有可用串口，请先刷新列表"));
        return;
    }
    searchplan::Plan plan;
    QString error;
    if (!currentPlan(&plan, &error)) {
        state->setText(error);
        return;
    }
    // The finds and the list are emptied together, so that item indices stay in step with results.
    results.clear();
    resultList->clear();
    // tryIndex is zero-based: the first try sets the bar to 0 and the label to "1/N".
    progressBar->setRange(0, plan.tryCount());
    progressBar->setValue(0);
    state->setText(tr("正在搜索…只读取，不会写入设备"));
    setSearching(true);
    search.start(portName, product, plan);
}

void DeviceSearchDialog::onProgress(int tryIndex, int tryCount, int baud, int address)
{
    progressBar->setValue(tryIndex);
    trying->setText(tr("正在尝试：%1 bps，从机地址 %2（第 %3/%4 次）")
                        .arg(baud)
                        .arg(address)
                        .arg(tryIndex + 1)
                        .arg(tryCount));
}

void DeviceSearchDialog::onFound(const DeviceSearchResult &result)
{
    results.append(result);
    const QString version = result.firmware.isEmpty() ? QString() : tr("，固件版本 %1").arg(result.firmware);
    auto *item = new QListWidgetItem(tr("%1，%2 bps，从机地址 %3%4")
                                         .arg(result.portName)
                                         .arg(result.baud)
                                         .arg(result.address)
                                         .arg(version),
                                     resultList);
    // The item stores its index into results. Items and results are appended in the same order, so
    // the index picks the matching find.
    item->setData(Qt::UserRole, results.size() - 1);
}

void DeviceSearchDialog::onFinished(bool cancelled, const QString &error)
{
    setSearching(false);
    if (!error.isEmpty())
        state->setText(tr("搜索中止：%1").arg(error));
    else if (cancelled)
        state->setText(tr("搜索已取消，找到 %1 个设备").arg(results.size()));
    else
        state->setText(tr("搜索完成，找到 %1 个设备").arg(results.size()));
    // Only a search that ran to the end fills the bar. A cancelled or failed one leaves it at its
    // last try.
    if (!cancelled && error.isEmpty())
        progressBar->setValue(progressBar->maximum());
}

void DeviceSearchDialog::onResultChosen(QListWidgetItem *item)
{
    if (!isVisible()) // a click that also activates: chosen once already
        return;
    const int index = item->data(Qt::UserRole).toInt();
    // The search is cancelled before the find is handed on.
    if (search.isRunning())
        search.cancel();
    // value() yields a default-constructed result if the index is out of range.
    emit deviceChosen(results.value(index));
    accept();
}

void DeviceSearchDialog::offerSensorList(SensorAdder adder)
{
    addToSensors = std::move(adder);
    // An empty adder keeps the button hidden, and addFindsToSensors is reachable only through that
    // button.
    addToSensorsButton->setVisible(bool(addToSensors));
}

// Every find's address once, in the order found; the list tells which it took.
void DeviceSearchDialog::addFindsToSensors()
{
    QList<int> found;
    for (const DeviceSearchResult &result : qAsConst(results)) {
        if (!found.contains(result.address))
            found << result.address;
    }
    const QList<int> added = addToSensors(found);
    QStringList addedTexts;
    QStringList leftTexts;
    for (const int slave : qAsConst(found))
        (added.contains(slave) ? addedTexts : leftTexts) << QString::number(slave);
    QStringList lines;
    if (!addedTexts.isEmpty())
        lines << tr("已添加到传感器列表：从机 %1").arg(addedTexts.join(tr("、")));
    if (!leftTexts.isEmpty())
        lines << tr("从机 %1 未添加：已在列表中，或列表已满（最多 %2 个）")
                     .arg(leftTexts.join(tr("、")))
                     .arg(SensorRoster::maxSensors);
    state->setText(lines.join(QLatin1Char('\n')));
}

void DeviceSearchDialog::setSearching(bool searching)
{
    // The button is usable only while idle and once at least one find exists.
    addToSensorsButton->setEnabled(!searching && !results.isEmpty());
    startButton->setEnabled(!searching);
    cancelButton->setEnabled(searching);
    portBox->setEnabled(!searching);
    firstAddress->setEnabled(!searching);
    lastAddress->setEnabled(!searching);
    for (QCheckBox *box : qAsConst(rateBoxes))
        box->setEnabled(!searching);
}

// Closing the dialog ends a running search; the port is free again at once.
void DeviceSearchDialog::reject()
{
    // cancel is called whether or not a search is running.
    search.cancel();
    QDialog::reject();
}
