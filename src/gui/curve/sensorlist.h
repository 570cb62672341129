#pragma once

#include "core/sampling/csvrecorder.h"
#include "core/sampling/samplebuffer.h"
#include "core/sampling/sensorroster.h"

#include <QCoreApplication>
#include <QWidget>

class DeviceCore;
class EventReport;
class QLineEdit;
class QToolButton;
class QTableWidget;
class QTableWidgetItem;
class TrendChart;

// The sensors on the bus beside the live value: an address box that adds a
// sensor on Enter, a table of address, name (edited in place) and live value,
// and a button that removes the selected sensor. The list is remembered in the
// settings. Selecting a sensor makes its address the core's slave address, so
// the parameter table, read-all and the batch write work on it. An empty list
// is the one sensor at the slave address. A lost sensor's value greys until
// it answers again.
class SensorList : public QWidget
{
    Q_OBJECT
public:
    static constexpr int maxSensors = SensorRoster::maxSensors;

    SensorList(DeviceCore &core, TrendChart &chart, EventReport &report, QWidget *parent);

    // The list saved in the settings, the row of the core's slave address selected.
    void restore();
    QList<SensorColumn> sensors() const;
    // Adds the addresses not listed yet, unnamed, while there is room; returns those added.
    QList<int> addSensors(const QList<int> &slaves);
    void retranslate();

private:
    enum Column { AddressColumn, NameColumn, ValueColumn };

    void addTypedAddress();
    void addSensor(int slave, const QString &name);
    void removeSelected();
    void onSelectionChanged();
    void onNameEdited(QTableWidgetItem *item);
    void followCoreAddress(int address);
    void sensorsChanged();
    void save() const;
    void showNewSamples();
    void showValueLive(int slave, bool live);
    void greyAllValues();
    int rowOf(int slave) const;
    int slaveAt(int row) const;

    DeviceCore &core;
    TrendChart &chart;
    EventReport &log;
    QLineEdit *addressEdit;
    QToolButton *addButton;
    QToolButton *removeButton;
    QTableWidget *table;
    SampleBuffer::Reader samples;
    // Set while the table is filled by the program, so no edit is taken as the user's.
    bool filling = false;
};
