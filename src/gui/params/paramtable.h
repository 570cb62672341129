#pragma once

#include <QObject>
#include <QString>

class ParamStore;
class QTableWidget;
class QTableWidgetItem;
struct FieldSpec;

// The parameter table: one row per field of the parameter store, its value
// cells and the marks on them: rows edited but not yet written (yellow), rows
// whose write the device did not keep (red, the device's value shown), and
// values read from another device than the one now connected (grey). The
// cells follow the store; the user's edits go into it.
class ParamTable : public QObject
{
    Q_OBJECT
public:
    static constexpr int valueColumn = 1;

    ParamTable(QTableWidget *table, ParamStore &store, QObject *parent);

    ParamStore &store() const { return params; }

    // Rebuilds every row from the store's fields and values.
    void build();
    // Sets every text but the values again, in the interface language.
    void retranslate();

    int rowCount() const;
    const FieldSpec &field(int row) const;
    QTableWidgetItem *valueItem(int row) const;

    // Writes a value cell on the program's behalf, so it is not taken for an edit.
    void setValueText(int row, const QString &text);

    // Hands the user's change of a value cell to the store. False when the
    // change is not a user edit of a writable field's value (the program's
    // own writes, other columns, read-only rows): nothing is kept then.
    bool takeEdit(QTableWidgetItem *item);

    // Keyboard path: the n-th writable field (from 0) becomes the current
    // cell and the table takes the focus; nothing when there are fewer.
    void selectWritableByOrdinal(int ordinal);
    bool isRow(int row) const { return row >= 0 && row < rowCount(); }
    void openValueEditor(int row);

    // While a batch writes, no value can be edited.
    void setEditingLocked(bool locked);
    bool isEditingLocked() const { return editingLocked; }

    bool suppressItemChanged = false;

private:
    void buildRow(int row, const FieldSpec &field);
    void nameRow(int row, const FieldSpec &field);
    QString valueToolTip(int row) const;
    // The value and the marks of the row as the store holds them.
    void showRow(int row);
    // Brushes and the value's tool tip from the row's marks.
    void paintRow(int row);

    QTableWidget *table;
    ParamStore &params;
    bool editingLocked = false;
};
