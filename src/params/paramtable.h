#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>

class ProductConfig;
class QTableWidget;
class QTableWidgetItem;
struct FieldSpec;

// The parameter table: one row per field of the loaded product, its value
// cells and the modified marks of rows edited but not yet written.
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
    // Shows in every row what the device holds (registers from address 0);
    // pending edits are dropped with their marks.
    void showDeviceValues(const QList<quint16> &registers);
    // A write's read-back: the device now holds these words from start on.
    void noteDeviceWords(quint16 start, const QList<quint16> &words);
    // What the device held when last read (empty before the first read of all
    // parameters of this product), and when that read was.
    const QList<quint16> &deviceRegisters() const { return deviceWords; }
    const QDateTime &deviceReadTime() const { return deviceTime; }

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
    void paintRowBackground(int row, const QBrush &brush);

    QTableWidget *table;
    const ProductConfig &product;
    QSet<int> modified;
    QList<quint16> deviceWords;
    QDateTime deviceTime;
    bool editingLocked = false;
};
