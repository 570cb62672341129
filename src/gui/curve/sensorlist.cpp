/*
 * Keeps the list of bus sensors in a three-column table and in the settings, and passes every
 * change to the sampler's sensors and the recorder's names through sensorsChanged. Rows come from
 * a typed address, from addSensors or from restore, and the filling flag marks program edits so
 * itemChanged is not taken as a rename. Selection and the core's slave address follow each other:
 * selecting a row sets the core's address, and followCoreAddress selects the row of a new address
 * with the table's signals blocked. Arriving samples and the sampler's lost, back and stale
 * signals set the value column's text and colour.
 */
#include "gui/curve/sensorlist.h"

#include "core/device/devicecore.h"
#include "core/report/eventreport.h"
#include "core/sampling/sampler.h"
#include "core/sampling/samplerecorder.h"
#include "gui/curve/trendchart.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLineEdit>
#include <QSettings>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <QMap>

namespace {

// Addresses and names are stored as two parallel string lists: entry i of each belongs to the same
// sensor.
const QString keyAddresses = QStringLiteral("sensors/addresses");
const QString keyNames = QStringLiteral("sensors/names");
const QColor lostValueColour(0x9e, 0x9e, 0x9e);
// The table's maximum height fits the header and this many rows; more rows scroll.
constexpr int visibleRows = 2;

} // namespace

SensorList::SensorList(DeviceCore &deviceCore, TrendChart &trendChart, EventReport &report, QWidget *parent)
    : QWidget(parent), core(deviceCore), chart(trendChart), log(report), addressEdit(new QLineEdit(this)),
      addButton(new QToolButton(this)), removeButton(new QToolButton(this)),
      table(new QTableWidget(0, 3, this))
{
    setObjectName(QStringLiteral("sensorList"));
    addressEdit->setObjectName(QStringLiteral("edtSensorAddress"));
    // The add button reads the text whether or not it is acceptable, so addTypedAddress checks the
    // range again.
    addressEdit->setValidator(new QIntValidator(1, 247, addressEdit));
    addButton->setObjectName(QStringLiteral("btnAddSensor"));
    removeButton->setObjectName(QStringLiteral("btnRemoveSensor"));
    removeButton->setEnabled(false);
    table->setObjectName(QStringLiteral("tblSensors"));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Only name cells can be edited, because addSensor gives the address and value cells no
    // editable flag.
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // Example: a header 24 high and rows 20 high give a maximum height of 24 + 2 × 20 + 4 = 68.
    table->setMaximumHeight(table->horizontalHeader()->sizeHint().height() +
                            visibleRows * table->verticalHeader()->defaultSectionSize() + 4);

    // The table is shown only with sensors in it, so the list adds no height
    // to the live value's row until it is used, and never takes the chart's.
    auto *tools = new QHBoxLayout;
    tools->setContentsMargins(0, 0, 0, 0);
    tools->addWidget(addressEdit);
    tools->addWidget(addButton);
    tools->addWidget(removeButton);
    tools->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addLayout(tools);
    layout->addWidget(table);
    // Hidden until sensorsChanged finds at least one sensor.
    table->hide();
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->horizontalHeader()->setSectionResizeMode(AddressColumn, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(ValueColumn, QHeaderView::ResizeToContents);
    table->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);

    Sampler &sampler = core.sampler();
    connect(addressEdit, &QLineEdit::returnPressed, this, &SensorList::addTypedAddress);
    connect(addButton, &QToolButton::clicked, this, &SensorList::addTypedAddress);
    connect(removeButton, &QToolButton::clicked, this, &SensorList::removeSelected);
    connect(table, &QTableWidget::itemSelectionChanged, this, &SensorList::onSelectionChanged);
    connect(table, &QTableWidget::itemChanged, this, &SensorList::onNameEdited);
    connect(&core, &DeviceCore::slaveAddressChanged, this, &SensorList::followCoreAddress);
    connect(&sampler.buffer(), &SampleBuffer::samplesArrived, this, &SensorList::showNewSamples);
    connect(&sampler, &Sampler::sensorLost, this, [this](int slave) { showValueLive(slave, false); });
    connect(&sampler, &Sampler::sensorBack, this, [this](int slave) { showValueLive(slave, true); });
    connect(&sampler, &Sampler::liveValueStale, this, &SensorList::greyAllValues);
    // The chart draws the sensors of the run, which the sampler took at its start.
    connect(&sampler, &Sampler::started, this, [this] {
        QList<SensorColumn> polled;
        const QList<SensorColumn> listed = sensors();
        for (const int slave : core.sampler().sensors()) {
            const int row = rowOf(slave);
            polled.append({slave, row >= 0 ? listed[row].name : QString()});
        }
        chart.setSensors(polled);
    });
    retranslate();
}

void SensorList::retranslate()
{
    addressEdit->setPlaceholderText(tr("地址"));
    addressEdit->setFixedWidth(addressEdit->fontMetrics().horizontalAdvance(addressEdit->placeholderText()) +
                               16);
    addressEdit->setToolTip(tr("输入从机地址（1–247）后按回车，把该传感器加入列表"));
    addButton->setText(tr("添加"));
    removeButton->setText(tr("移除"));
    table->setHorizontalHeaderLabels({tr("地址"), tr("名称"), tr("实时值")});
    table->setToolTip(tr("同一总线上的多个传感器；列表为空时只采集从机地址上的一个传感器。选中一行，参数表就"
                         "读写该传感器；双击名称可修改"));
}

void SensorList::restore()
{
    QSettings settings;
    const QStringList addresses = settings.value(keyAddresses).toStringList();
    const QStringList names = settings.value(keyNames).toStringList();
    // Set so the itemChanged fired while rows are rebuilt is not taken as renames; saved entries
    // out of range, repeated, or beyond maxSensors are skipped, and a missing name reads as empty.
    filling = true;
    table->setRowCount(0);
    for (int i = 0; i < addresses.size(); ++i) {
        const int slave = addresses[i].toInt();
        if (slave >= 1 && slave <= 247 && rowOf(slave) < 0 && table->rowCount() < maxSensors)
            addSensor(slave, names.value(i));
    }
    filling = false;
    // Once the rows are in, the row of the core's current address is selected and the list is
    // passed on and saved once.
    followCoreAddress(core.slaveAddress());
    sensorsChanged();
}

QList<SensorColumn> SensorList::sensors() const
{
    QList<SensorColumn> list;
    for (int row = 0; row < table->rowCount(); ++row)
        list.append({slaveAt(row), table->item(row, NameColumn)->text()});
    return list;
}

void SensorList::addTypedAddress()
{
    bool isNumber = false;
    const int slave = addressEdit->text().toInt(&isNumber);
    if (!isNumber || slave < 1 || slave > 247) {
        log.showStatus(tr("从机地址应为 1–247"), true);
        return;
    }
    // A repeated address is refused with a status message, so each address has at most one row.
    if (rowOf(slave) >= 0) {
        log.showStatus(tr("从机 %1 已在列表中").arg(slave), true);
        return;
    }
    if (table->rowCount() >= maxSensors) {
        log.showStatus(tr("最多 %1 个传感器").arg(maxSensors), true);
        return;
    }
    // Creating the name item fires itemChanged; filling makes onNameEdited ignore it.
    filling = true;
    addSensor(slave, QString());
    filling = false;
    addressEdit->clear();
    sensorsChanged();
    log.appendLog(tr("已添加传感器：从机 %1").arg(slave));
}

QList<int> SensorList::addSensors(const QList<int> &slaves)
{
    QList<int> added;
    filling = true;
    for (const int slave : slaves) {
        // Example: {0, 5, 5, 300} on an empty table adds only 5; the second 5 is already listed.
        if (slave >= 1 && slave <= 247 && rowOf(slave) < 0 && table->rowCount() < maxSensors) {
            addSensor(slave, QString());
            added << slave;
        }
    }
    filling = false;
    // Nothing added: the sampler, recorder and settings are left as they were, and nothing is
    // logged.
    if (added.isEmpty())
        return added;
    sensorsChanged();
    for (const int slave : qAsConst(added))
        log.appendLog(tr("已添加传感器：从机 %1").arg(slave));
    return added;
}

void SensorList::addSensor(int slave, const QString &name)
{
    const int row = table->rowCount();
    table->insertRow(row);
    auto *address = new QTableWidgetItem(QString::number(slave));
    address->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    // The value cell shows "--" until this sensor's first sample arrives.
    auto *value = new QTableWidgetItem(QStringLiteral("--"));
    value->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    table->setItem(row, AddressColumn, address);
    // simplified() trims the name and collapses runs of whitespace to one space.
    table->setItem(row, NameColumn, new QTableWidgetItem(name.simplified()));
    table->setItem(row, ValueColumn, value);
}

void SensorList::removeSelected()
{
    const int row = table->currentRow();
    // currentRow is -1 when no row is current.
    if (row < 0)
        return;
    const int slave = slaveAt(row);
    table->removeRow(row);
    sensorsChanged();
    log.appendLog(tr("已移除传感器：从机 %1").arg(slave));
}

void SensorList::onSelectionChanged()
{
    const QList<QTableWidgetItem *> selected = table->selectedItems();
    removeButton->setEnabled(!selected.isEmpty());
    // The first selected item's row is the selected row, since selection is whole rows, one at a
    // time.
    if (!selected.isEmpty())
        core.setSlaveAddress(slaveAt(selected.first()->row()));
}

void SensorList::onNameEdited(QTableWidgetItem *item)
{
    // Program fills and changes to other columns are ignored; only a user's rename is published
    // and saved.
    if (filling || item->column() != NameColumn)
        return;
    sensorsChanged();
}

// The slave box or a write moved the core's address: the row of that address
// is the selected one; a write that gave the selected sensor a new address
// (the sampler follows it) moves its row along.
void SensorList::followCoreAddress(int address)
{
    int row = rowOf(address);
    const int current = table->currentRow();
    // A sensor given a new address: the address has no row, a row is current, and the sampler
    // polls the new address but not that row's. Example: the row of 5 is selected, a write moves
    // it to 9 and the sampler now polls 9 and not 5, so the row's address becomes 9.
    if (row < 0 && current >= 0 && core.sampler().sensors().contains(address) &&
        !core.sampler().sensors().contains(slaveAt(current))) {
        filling = true;
        table->item(current, AddressColumn)->setText(QString::number(address));
        filling = false;
        sensorsChanged();
        row = current;
    }
    // Blocked so selecting the row does not reach onSelectionChanged and set the core's address
    // back.
    const QSignalBlocker blocker(table);
    if (row < 0)
        table->clearSelection();
    else if (row != table->currentRow())
        table->selectRow(row);
    removeButton->setEnabled(row >= 0);
}

// Polled from the next start, recorded and drawn by their names.
void SensorList::sensorsChanged()
{
    // Slaves go in row order; an empty list hides the table and leaves the sampler with the core's
    // one slave address.
    QList<int> slaves;
    QMap<int, QString> names;
    for (const SensorColumn &sensor : sensors()) {
        slaves.append(sensor.slave);
        names.insert(sensor.slave, sensor.name);
    }
    core.sampler().setSensors(slaves);
    core.recorder().setSensorNames(names);
    table->setVisible(!slaves.isEmpty());
    save();
}

void SensorList::save() const
{
    QStringList addresses;
    QStringList names;
    for (const SensorColumn &sensor : sensors()) {
        addresses.append(QString::number(sensor.slave));
        names.append(sensor.name);
    }
    QSettings settings;
    settings.setValue(keyAddresses, addresses);
    settings.setValue(keyNames, names);
}

// Taken as each sample arrives, so the buffer never overtakes this reader.
void SensorList::showNewSamples()
{
    // This widget keeps its own reader, separate from the sampling panel's; samples from slaves
    // not in the table are skipped.
    const SampleBuffer::Taken taken = core.sampler().buffer().takeNew(samples);
    for (const Sample &sample : taken.samples) {
        const int row = rowOf(sample.slave);
        if (row < 0)
            continue;
        table->item(row, ValueColumn)->setText(sample.text);
        // A sample from a sensor clears any grey from a loss or a stale signal.
        showValueLive(sample.slave, true);
    }
}

void SensorList::showValueLive(int slave, bool live)
{
    const int row = rowOf(slave);
    if (row < 0)
        return;
    QTableWidgetItem *value = table->item(row, ValueColumn);
    value->setForeground(live ? table->palette().text() : QBrush(lostValueColour));
    value->setToolTip(live ? QString() : tr("该传感器没有应答，每秒询问一次，应答后恢复"));
}

void SensorList::greyAllValues()
{
    // Every row stays grey until its own next sample arrives through showNewSamples.
    for (int row = 0; row < table->rowCount(); ++row) {
        table->item(row, ValueColumn)->setForeground(QBrush(lostValueColour));
        table->item(row, ValueColumn)->setToolTip(tr("通信中断前的最后读数，收到新数据后恢复"));
    }
}

int SensorList::rowOf(int slave) const
{
    // A linear scan; the table holds at most maxSensors rows.
    for (int row = 0; row < table->rowCount(); ++row) {
        if (slaveAt(row) == slave)
            return row;
    }
    return -1;
}

int SensorList::slaveAt(int row) const
{
    // The address is read back from the cell text, so followCoreAddress changes a sensor's address
    // just by rewriting that cell.
    return table->item(row, AddressColumn)->text().toInt();
}
