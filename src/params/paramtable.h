#pragma once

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

    int rowCount() const;
    const FieldSpec &field(int row) const;
    QTableWidgetItem *valueItem(int row) const;

    // Writes a value cell on the program's behalf, so it is not taken for an edit.
    void setValueText(int row, const QString &text);

    void markRowModified(int row);
    void clearRowModified(int row);
    const QSet<int> &modifiedRows() const { return modified; }
    void forgetModifiedRows() { modified.clear(); }

    bool suppressItemChanged = false;

private:
    void buildRow(int row, const FieldSpec &field);
    void paintRowBackground(int row, const QBrush &brush);

    QTableWidget *table;
    const ProductConfig &product;
    QSet<int> modified;
};
