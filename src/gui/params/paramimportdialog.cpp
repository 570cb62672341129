/*
 * Shows a checked backup before it fills the table: the file, its save time and firmware version,
 * how many fields will be filled, and why others are skipped. It keeps the raw document, and each
 * toggle of the slave-address or baud-rate checkbox parses it again with the new options,
 * replacing parsed and redrawing the summary and the skipped list. The constructor runs one parse
 * with both boxes clear. result() returns the latest parse, which the caller reads once the dialog
 * is accepted.
 */
#include "gui/params/paramimportdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

ParamImportDialog::ParamImportDialog(const ProductConfig &config, const QString &filePath,
                                     const QByteArray &document, QWidget *parent)
    : QDialog(parent), product(config), path(filePath), json(document)
{
    setObjectName(QStringLiteral("dlgParamImport"));
    setWindowTitle(tr("导入参数"));
    summary = new QLabel(this);
    summary->setObjectName(QStringLiteral("labImportSummary"));
    summary->setWordWrap(true);
    includeSlave = new QCheckBox(tr("同时导入从机地址"), this);
    includeSlave->setObjectName(QStringLiteral("chkImportSlave"));
    includeBaud = new QCheckBox(tr("同时导入波特率"), this);
    includeBaud->setObjectName(QStringLiteral("chkImportBaud"));
    // One hint for both boxes, since either field copied to many devices gives them the same
    // address or rate.
    const QString cloneHint = tr("一份参数写到多台设备时请勿勾选，否则它们地址或速率相同");
    includeSlave->setToolTip(cloneHint);
    includeBaud->setToolTip(cloneHint);
    skippedList = new QListWidget(this);
    skippedList->setObjectName(QStringLiteral("lstImportSkipped"));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Ok and Cancel get their own texts but keep their roles, so accept and reject work as usual.
    buttons->button(QDialogButtonBox::Ok)->setText(tr("填入表格"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Toggling either box parses the document again, so the counts and the list follow the boxes
    // live.
    connect(includeSlave, &QCheckBox::toggled, this, &ParamImportDialog::reparse);
    connect(includeBaud, &QCheckBox::toggled, this, &ParamImportDialog::reparse);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(summary);
    layout->addWidget(includeSlave);
    layout->addWidget(includeBaud);
    layout->addWidget(new QLabel(tr("不导入的参数："), this));
    layout->addWidget(skippedList);
    layout->addWidget(buttons);
    resize(460, 360);
    // The first parse runs with both boxes clear, so by default the slave address and the baud
    // rate stay out.
    reparse();
}

void ParamImportDialog::reparse()
{
    parambackup::ImportOptions options;
    options.includeSlaveAddress = includeSlave->isChecked();
    options.includeBaudRate = includeBaud->isChecked();
    // The product was checked before the dialog opened; the options cannot fail it.
    parambackup::parseBackup(product, json, options, &parsed, nullptr);
    showResult();
}

void ParamImportDialog::showResult()
{
    // The three-argument arg fills %1 to %3 at once, and the two counts then fill %4 and %5.
    summary->setText(tr("文件：%1\n保存时间：%2，固件版本：%3\n将填入 %4 个参数，跳过 %5 个")
                         .arg(QDir::toNativeSeparators(path), parsed.time, parsed.firmwareVersion)
                         .arg(parsed.edits.size())
                         .arg(parsed.skipped.size()));
    // Cleared first, because reparse calls this again on every toggle.
    skippedList->clear();
    for (const parambackup::Skipped &skipped : parsed.skipped)
        skippedList->addItem(skippedText(product, skipped));
}

QString ParamImportDialog::skippedText(const ProductConfig &product, const parambackup::Skipped &skipped)
{
    // An id this product does not know gives just the id; a known one gives its shown name with
    // the id after it.
    const int index = product.indexOfField(skipped.fieldId);
    const QString field = index < 0
                              ? skipped.fieldId
                              : tr("%1（%2）").arg(product.fields.at(index).shownName(), skipped.fieldId);
    return tr("%1：%2").arg(field, skipped.reason);
}
