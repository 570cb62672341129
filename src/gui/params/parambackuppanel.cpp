/*
 * Saves the parameters last read from the device as JSON or CSV, and fills the table from a JSON
 * backup through the store's normal edit path. addMenuEntries creates both actions and must run
 * before nameMenuEntries, which sets their texts and can run again after a language change. Export
 * is refused until registers from the connected device exist. Import checks the file, then opens
 * ParamImportDialog without blocking; only its accept fills the table. Both directions share
 * lastFolder, which starts at the user's documents folder and follows the last chosen path.
 */
#include "gui/params/parambackuppanel.h"

#include "gui/messagelog.h"
#include "core/uniquepath.h"
#include "core/params/parambackup.h"
#include "gui/params/paramimportdialog.h"
#include "gui/params/paramtable.h"
#include "core/params/paramstore.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QStandardPaths>
#include <QTableWidgetItem>

namespace {
QString csvFilterText()
{
    // Translated in the panel's context, so it changes with the interface language like the other
    // texts.
    return ParamBackupPanel::tr("CSV 表格 (*.csv)");
}
} // namespace

ParamBackupPanel::ParamBackupPanel(const ProductConfig &config, ParamTable *paramTable,
                                   MessageLog *messageLog, QWidget *mainWindow)
    : QObject(mainWindow), product(config), table(paramTable), log(messageLog), window(mainWindow),
      lastFolder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
{
    setObjectName(QStringLiteral("paramBackupPanel"));
}

void ParamBackupPanel::addMenuEntries(QMenu *menu)
{
    // Texts are left empty here and set by nameMenuEntries, so one call names them both at start
    // and after a language change.
    exportAction = menu->addAction(QString(), this, &ParamBackupPanel::exportParams);
    exportAction->setObjectName(QStringLiteral("actExportParams"));
    importAction = menu->addAction(QString(), this, &ParamBackupPanel::importParams);
    importAction->setObjectName(QStringLiteral("actImportParams"));
    nameMenuEntries();
}

void ParamBackupPanel::nameMenuEntries()
{
    exportAction->setText(tr("导出参数…"));
    exportAction->setToolTip(tr("把最近一次从设备读到的参数保存为 JSON（可再导入）或 CSV 表格"));
    importAction->setText(tr("导入参数…"));
    importAction->setToolTip(tr("把 JSON 参数文件填入参数表（标记为已修改），再点「写入参数」下发"));
}

// File names are the same in every interface language.
QString ParamBackupPanel::suggestedExportPath() const
{
    // The name is the file-safe product id plus the time of the last device read, down to seconds,
    // so exports of different reads do not collide.
    const QString name =
        QStringLiteral("%1-参数-%2.json")
            .arg(fileNameSafe(product.id),
                 table->store().deviceReadTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    return QDir(lastFolder).filePath(name);
}

void ParamBackupPanel::exportParams()
{
    // An empty register set means nothing has been read yet, so there is nothing to save.
    if (table->store().deviceRegisters().isEmpty()) {
        log->reportError(tr("还没有从设备读到参数，请先点「读取全部参数」再导出"));
        return;
    }
    // Values read from a previously connected device are refused, so a backup never carries
    // another device's values under this one.
    if (!table->store().registersFromConnectedDevice()) {
        log->reportError(tr("参数表里的值读自之前连接的设备，不是当前设备的；请先点「读取全部参数」再导出"));
        return;
    }
    QString filter;
    // The asker returns the chosen path and writes the chosen filter into filter; both JSON and
    // CSV are offered.
    QString path = askPath(window, pathquestion::Purpose::Save, tr("导出参数"), suggestedExportPath(),
                           tr("JSON 参数文件 (*.json)") + QLatin1String(";;") + csvFilterText(), &filter);
    // The path is passed through withFilterSuffix with the chosen filter before the empty check,
    // and an empty result means the user cancelled.
    path = pathquestion::withFilterSuffix(path, filter);
    if (path.isEmpty())
        return;
    lastFolder = QFileInfo(path).absolutePath();
    // The suffix alone picks the format, compared without case: "a.CSV" gives CSV, while "a.txt"
    // or no suffix gives JSON.
    const bool asCsv = QFileInfo(path).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0;
    // Only the JSON form is given the read time.
    const QByteArray content = asCsv ? parambackup::toCsv(product, table->store().deviceRegisters())
                                     : parambackup::toJson(product, table->store().deviceRegisters(),
                                                           table->store().deviceReadTime());
    QString error;
    // On failure the error text is reported and no success line is logged.
    if (!parambackup::writeFile(path, content, &error)) {
        log->reportError(error);
        return;
    }
    log->appendLog(tr("参数已导出：%1").arg(QDir::toNativeSeparators(path)));
}

void ParamBackupPanel::importParams()
{
    // While a batch write holds the table, an import would mix its edits into the write.
    if (table->isEditingLocked()) {
        log->reportError(tr("正在批量写入参数，请等写完再导入"));
        return;
    }
    QString filter;
    // Only JSON is offered, since only JSON can be imported again.
    const QString path = askPath(window, pathquestion::Purpose::Open, tr("导入参数"), lastFolder,
                                 tr("JSON 参数文件 (*.json)"), &filter);
    if (path.isEmpty())
        return;
    // The folder is remembered even if reading the file fails below.
    lastFolder = QFileInfo(path).absolutePath();
    QByteArray json;
    parambackup::Import checked;
    QString error;
    // The file is parsed once with default options before the dialog opens, so a file this product
    // rejects never reaches the dialog, which relies on that.
    if (!parambackup::readFile(path, &json, &error) ||
        !parambackup::parseBackup(product, json, {}, &checked, &error)) {
        log->reportError(error);
        return;
    }
    // The dialog gets the raw document and parses it again each time a checkbox changes.
    auto *dialog = new ParamImportDialog(product, path, json, window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The edits are taken from the dialog's last parse at the moment it is accepted.
    connect(dialog, &QDialog::accepted, this, [this, dialog, path] { fillTable(dialog->result(), path); });
    // open() returns at once; the table is filled later, from the accepted handler.
    dialog->open();
}

// Each value goes into the store as typed text, so it is marked and checked
// exactly like the user's own edit, also when it equals the value shown: the
// table may still show another device than the one to be written.
void ParamBackupPanel::fillTable(const parambackup::Import &backup, const QString &path)
{
    // Checked again because a batch write may have started while the dialog was open.
    if (table->isEditingLocked()) {
        log->reportError(tr("正在批量写入参数，请等写完再导入"));
        return;
    }
    for (const parambackup::Edit &edit : backup.edits) {
        // Each edit goes through the store as text, so it is checked and marked like a typed
        // value.
        table->store().edit(edit.fieldIndex, edit.text);
    }
    for (const parambackup::Skipped &skipped : backup.skipped)
        log->appendLog(tr("导入时跳过 %1").arg(ParamImportDialog::skippedText(product, skipped)));
    log->appendLog(tr("已从 %1 导入 %2 个参数，跳过 %3 个；点「写入参数」下发到设备")
                       .arg(QDir::toNativeSeparators(path))
                       .arg(backup.edits.size())
                       .arg(backup.skipped.size()));
    // Done last, after the import summary, so the warning about untouched rows is the final
    // message.
    warnOfOtherDeviceValues();
}

// Cloning onto a device whose own values were never read: the rows the
// backup left alone still show another device's values.
void ParamBackupPanel::warnOfOtherDeviceValues()
{
    // The first row with another device's value gives one warning and ends the loop, so several
    // such rows still produce a single message.
    for (int row = 0; row < table->store().rowCount(); ++row) {
        if (table->store().isFromOtherDevice(row)) {
            log->reportError(
                tr("注意：表中灰色的值读自之前连接的设备，不是当前设备的值；只有导入的参数会写入"));
            return;
        }
    }
}
