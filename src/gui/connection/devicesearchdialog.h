#pragma once

#include "core/device/devicesearch.h"
#include "core/product/productconfig.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QSpinBox;

// 设备搜索: finds the sensor when its rate or slave address is unknown. Shows the longest
// time the search can take before it starts, what is being tried while it runs, and each
// find as it arrives; a click on a find hands it on through deviceChosen. The rates to try
// are ticked by the user and remembered for the next search. The search needs the port to
// itself: while the window's link is open (or reconnecting) it does not start and says so.
// Given a sensor list, a button adds the addresses of all finds to it, so the sensors of
// one bus are found and polled together.
class DeviceSearchDialog : public QDialog
{
    Q_OBJECT
public:
    // Adds the addresses that are not listed yet while there is room; returns those added.
    using SensorAdder = std::function<QList<int>(const QList<int> &slaves)>;

    DeviceSearchDialog(const ProductConfig &product, const QString &portName, int lastUsedBaud,
                       std::function<bool()> windowLinkInUse, QWidget *parent);

    // Shows the button that hands the finds to the sensor list.
    void offerSensorList(SensorAdder adder);

signals:
    void deviceChosen(const DeviceSearchResult &result);

protected:
    void reject() override;

private:
    void buildForm();
    QLayout *buildRateBoxes();
    QList<int> chosenRates() const;
    void rememberRates() const;
    bool currentPlan(searchplan::Plan *plan, QString *error) const;
    void showEstimate();
    void startSearch();
    void onProgress(int tryIndex, int tryCount, int baud, int address);
    void onFound(const DeviceSearchResult &result);
    void onFinished(bool cancelled, const QString &error);
    void onResultChosen(QListWidgetItem *item);
    void addFindsToSensors();
    void setSearching(bool searching);

    const ProductConfig product;
    const int lastBaud;
    std::function<bool()> linkInUse;
    SensorAdder addToSensors;
    DeviceSearch search;
    QList<DeviceSearchResult> results;

    QComboBox *portBox;
    QSpinBox *firstAddress;
    QSpinBox *lastAddress;
    QList<QCheckBox *> rateBoxes; // one per standard rate, slowest first
    QLabel *estimate;
    QProgressBar *progressBar;
    QLabel *trying;
    QListWidget *resultList;
    QLabel *state;
    QPushButton *startButton;
    QPushButton *cancelButton;
    QPushButton *addToSensorsButton;
};
