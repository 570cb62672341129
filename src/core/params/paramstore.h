#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVector>

class ProductConfig;
struct FieldSpec;

// The device a value was read from: the port it answers on and its slave address.
struct DeviceIdentity
{
    QString port;
    int slave = 0;

    bool operator==(const DeviceIdentity &other) const { return port == other.port && slave == other.slave; }
    bool operator!=(const DeviceIdentity &other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(DeviceIdentity)

// What the program knows of the loaded product's parameters, one row per
// field: the value the device holds or the one the user typed, and the marks
// on it: an edit not yet written, a write the device did not keep (the
// device's value kept), a written baud rate waiting to be proven at the new
// rate, and a value read from another device than the one connected now.
// Also the registers of the last read of all parameters and
// when it was.
class ParamStore : public QObject
{
    Q_OBJECT
public:
    struct RejectedWrite
    {
        QString written;
        QString deviceHolds;
    };

    explicit ParamStore(const ProductConfig &product, QObject *parent = nullptr);

    // One row per field of the product as it is now; no value, no mark, no row awaiting a baud switch.
    void reset();

    int rowCount() const { return rows.size(); }
    bool isRow(int row) const { return row >= 0 && row < rowCount(); }
    const FieldSpec &field(int row) const;

    // "--" before anything is known, else the device's value or the user's edit.
    QString text(int row) const;
    bool isEdited(int row) const;
    // The edited rows, in table order.
    QList<int> editedRows() const;
    // The row's last write, when the device kept another value; null otherwise.
    const RejectedWrite *rejectedWrite(int row) const;
    // The row shows a value read from another device than the one connected.
    bool isFromOtherDevice(int row) const;

    // The user's value for a writable row; false (nothing kept) for a read-only one.
    bool edit(int row, const QString &text);
    // The row's text as the raw register value, or the message why not.
    bool validateAndEncode(int row, qint32 *raw, QString *error) const;

    // What the device holds (registers from address 0) in every row; every
    // edit and mark goes.
    void takeDeviceValues(const QList<quint16> &registers, const DeviceIdentity &readFrom);
    // A write's read-back matched: the row holds the device's value, no longer an edit.
    void confirmWrite(int row, const QList<quint16> &words, const QString &shown);
    // A write's read-back differs: the row holds the device's value, no
    // longer an edit, and keeps the value tried.
    void rejectWrite(int row, const QList<quint16> &words, const QString &shown, const QString &written);
    // The row's baud rate was written and confirmed but could not be read
    // back: it stays an edit until the port talks to the device at that rate.
    // -1 when no row awaits it.
    void awaitBaudSwitch(int row) { baudSwitchRow = row; }
    // The device answered at baud: the row awaiting the switch holds it,
    // unless it was edited to another value since.
    void confirmBaudSwitch(int baud);

    // The port or the slave address now in use. When it is not the device the
    // values were read from, every value read so far counts as another
    // device's until the next read of all parameters.
    void noteConnectedDevice(const DeviceIdentity &now);
    // A write moved the device itself to a new address: same device.
    void followSlaveAddress(int slave) { connected.slave = slave; }

    // What the device held when last read (empty before the first read of all
    // parameters of this product), and when that read was.
    const QList<quint16> &deviceRegisters() const { return deviceWords; }
    const QDateTime &deviceReadTime() const { return deviceTime; }
    // The last read of all parameters came from the device now connected.
    bool registersFromConnectedDevice() const { return !deviceWords.isEmpty() && !registersStale; }

signals:
    // The row's text or one of its marks changed.
    void rowChanged(int row);
    // The user's value went into the row.
    void edited(int row);
    // Values read so far are now another device's than the one connected.
    void valuesFromOtherDevice(const DeviceIdentity &now);

private:
    struct Row
    {
        QString text = QStringLiteral("--");
        bool edited = false;
        bool fromDevice = false;
        bool otherDevice = false;
    };

    void holdDeviceWords(int row, const QList<quint16> &words, const QString &shown);

    const ProductConfig &product;
    QVector<Row> rows;
    QHash<int, RejectedWrite> rejectedWrites;
    DeviceIdentity connected;
    QList<quint16> deviceWords;
    bool registersStale = false;
    QDateTime deviceTime;
    int baudSwitchRow = -1;
};
