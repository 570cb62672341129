#pragma once

#include "core/channel/serialport.h"
#include "core/device/searchplan.h"
#include "core/modbus/discardnote.h"
#include "core/modbus/modbusrtu.h"
#include "core/product/productconfig.h"

#include <QObject>
#include <QString>

// A device that answered the search's read.
struct DeviceSearchResult
{
    QString portName;
    int baud = 0;
    int address = 0;
    QString firmware; // the product's version field as the table shows it; empty without one
};

// Walks a search plan on a port of its own: at each rate every address gets one read of
// the product's first registers and a short wait. Only an answer the master matches to
// that very read counts as a find, so noise, a duplicated answer or one that comes late
// from the previous address never makes a false find. The search only ever reads.
class DeviceSearch : public QObject
{
    Q_OBJECT
public:
    explicit DeviceSearch(QObject *parent = nullptr);
    ~DeviceSearch() override;

    // Starts at once unless a search runs already; finished follows in any case.
    void start(const QString &portName, const ProductConfig &product, const searchplan::Plan &plan);
    // Ends the search now; the try in flight is given up.
    void cancel();
    bool isRunning() const { return running; }

signals:
    // tryIndex counts from 0.
    void progress(int tryIndex, int tryCount, int baud, int address);
    void found(const DeviceSearchResult &result);
    // A try found nothing, but a whole frame came that answered no request, e.g. from
    // another slave address; discard reads like the window's discard line.
    void strayAnswer(int baud, int address, const QString &discard);
    // error is empty unless the port failed.
    void finished(bool cancelled, const QString &error);

private:
    void runTry();
    bool moveToRate(int baud, QString *error);
    void onTryFinished(const ModbusReply &reply);
    void onAnswer(const QList<quint16> &values);
    void onSilence();
    void endTry();
    void finish(bool cancelled, const QString &error);
    QString firmwareText(const QList<quint16> &values) const;

    SerialPort port;
    ModbusRtu master;
    DiscardNote tryDiscards;
    ProductConfig product;
    searchplan::Plan plan;
    QString portName;
    int tryIndex = 0;
    int openBaud = 0;
    bool running = false;
    bool waitingForLink = false;
    bool opening = false;
    QString openFailure;
};
