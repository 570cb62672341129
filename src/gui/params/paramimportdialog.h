#pragma once

#include "core/params/parambackup.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QListWidget;

// Before a backup fills the table: what the file holds, which fields will be
// skipped and why, and whether the slave address and the baud rate come along
// (off unless ticked, so cloning keeps each device at its own address and rate).
class ParamImportDialog : public QDialog
{
    Q_OBJECT
public:
    // json: a document parseBackup has accepted for this product.
    ParamImportDialog(const ProductConfig &product, const QString &path, const QByteArray &json,
                      QWidget *parent);

    const parambackup::Import &result() const { return parsed; }

    // "量程（range）：reason", or the bare id when the product has no such field.
    static QString skippedText(const ProductConfig &product, const parambackup::Skipped &skipped);

private:
    void reparse();
    void showResult();

    const ProductConfig &product;
    QString path;
    QByteArray json;
    parambackup::Import parsed;
    QCheckBox *includeSlave;
    QCheckBox *includeBaud;
    QLabel *summary;
    QListWidget *skippedList;
};
