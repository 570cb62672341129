#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

class ProductConfig;
class QTableWidget;
class QTableWidgetItem;
struct FieldSpec;

// The device a table's values come from: the port it answers on and its slave address.
struct DeviceIdentity
{
    QString port;
    int slave = 0;

    bool operator==(const DeviceIdentity &other) const { return port == other.port && slave == other.slave; }
    bool operator!=(const DeviceIdentity &other) const { return !(*this == other); }
};

// The parameter table: one row per field of the loaded product, its value
// cells and the marks on them: rows edited but not yet written (yellow), rows
// whose write the device did not keep (red, the device's value shown), and
// values read from another device than the one now connected (grey).
class ParamTable : public QObject
{
    Q_OBJECT
public:
    static constexpr int valueColumn = 1;

    ParamTable(QTableWidget *table, const ProductConfig &product, QObject *parent);

    // Rebuilds every row from the product; all values return to "--" and no
    // row stays modified.
    void build();
    // Sets every text but the values again, in the interface language.
    void retranslate();

    int rowCount() const;
    const FieldSpec &field(int row) const;
    QTableWidgetItem *valueItem(int row) const;

    // Writes a value cell on the program's behalf, so it is not taken for an edit.
    void setValueText(int row, const QString &text);
    // Shows in every row what the device read from holds (registers from
    // address 0); pending edits and every mark are dropped.
    void showDeviceValues(const QList<quint16> &registers, const DeviceIdentity &readFrom);
    // A write's read-back matched: the row shows what the device now holds
    // and is no longer an edit.
    void showConfirmedValue(int row, const QList<quint16> &words, const QString &shown);
    // A write's read-back differs: the row shows what the device holds
    // instead, no longer as an edit, and is marked failed with the value tried.
    void showRejectedWrite(int row, const QList<quint16> &words, const QString &shown,
                           const QString &written);
    struct RejectedWrite
    {
        QString written;
        QString deviceHolds;
    };
    // The row's last write, when the device kept another value; null otherwise.
    const RejectedWrite *rejectedWrite(int row) const;

    // What the device held when last read (empty before the first read of all
    // parameters of this product), and when that read was.
    const QList<quint16> &deviceRegisters() const { return deviceWords; }
    const QDateTime &deviceReadTime() const { return deviceTime; }
    // The last read of all parameters came from the device now connected.
    bool registersFromConnectedDevice() const { return !deviceWords.isEmpty() && !registersStale; }

    // The port or the slave address now in use. When it is not the device the
    // values were read from, every value read so far is greyed until the next
    // read of all parameters; true when that greyed some.
    bool noteConnectedDevice(const DeviceIdentity &now);
    // The batch moved the device itself to a new address: same device.
    void followSlaveAddress(int slave) { connected.slave = slave; }
    // The row shows a value read from another device than the one connected.
    bool isFromOtherDevice(int row) const { return staleRows.contains(row); }

    // Marks the row of a value cell the user changed. False when the change
    // is not a user edit of a writable field's value (the program's own
    // writes, other columns, read-only rows): nothing is marked then.
    bool markEditedRow(QTableWidgetItem *item);

    // The value cell's text as the raw register value, or the message why not.
    bool validateAndEncode(int row, qint32 *raw, QString *error) const;

    // Keyboard path: the n-th writable field (from 0) becomes the current
    // cell and the table takes the focus; nothing when there are fewer.
    void selectWritableByOrdinal(int ordinal);
    bool isRow(int row) const { return row >= 0 && row < rowCount(); }
    void openValueEditor(int row);

    // While a batch writes, no value can be edited.
    void setEditingLocked(bool locked);
    bool isEditingLocked() const { return editingLocked; }

    void markRowModified(int row);
    void clearRowModified(int row);
    const QSet<int> &modifiedRows() const { return modified; }
    void forgetModifiedRows() { modified.clear(); }

    bool suppressItemChanged = false;

private:
    void buildRow(int row, const FieldSpec &field);
    void nameRow(int row, const FieldSpec &field);
    QString valueToolTip(int row) const;
    void showDeviceWords(int row, const QList<quint16> &words, const QString &shown);
    void forgetMarks();
    // Brushes and the value's tool tip from the row's marks.
    void paintRow(int row);

    QTableWidget *table;
    const ProductConfig &product;
    QSet<int> modified;
    QHash<int, RejectedWrite> rejectedWrites;
    // Rows whose value cell shows what a device holds, and those of them read
    // from another device than the one connected now.
    QSet<int> deviceRows;
    QSet<int> staleRows;
    DeviceIdentity connected;
    QList<quint16> deviceWords;
    bool registersStale = false;
    QDateTime deviceTime;
    bool editingLocked = false;
};
