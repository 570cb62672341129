// Which product the window shows: the start-up choice, the Product menu, and
// switching or reloading while the port is closed.
#include "app/mainwindow.h"

#include "curve/sampler.h"
#include "curve/trendchart.h"
#include "params/batchwriter.h"
#include "params/paramtable.h"
#include "product/productcatalog.h"
#include "ui_mainwindow.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QMenu>
#include <QMessageBox>

namespace {
// Resource path used when no product file is found next to the program, and as the fallback when a
// chosen file fails to load.
const QString builtInProduct = QStringLiteral(":/products/lmv.json");

QStringList productFiles() { return productcatalog::findProductFiles(QCoreApplication::applicationDirPath()); }
} // namespace

void MainWindow::loadStartupProduct()
{
    // At start-up the first product file found is taken.
    const QStringList files = productFiles();
    if (!loadProduct(files.isEmpty() ? builtInProduct : files.first()))
        appendError(tr("产品配置加载失败，界面可能不完整"));
}

bool MainWindow::loadProduct(const QString &path)
{
    QString error;
    // loadFromJson changes nothing on failure, so if the built-in file also fails, the product
    // loaded before stays.
    if (!product.loadFromFile(path, &error)) {
        appendError(tr("加载产品配置失败（%1）：%2").arg(path, error));
        QString builtInError;
        if (!product.loadFromFile(builtInProduct, &builtInError)) {
            appendError(tr("内置产品配置也加载失败：%1").arg(builtInError));
            return false;
        }
        appendError(tr("已退回内置产品配置"));
    }
    appendLog(tr("产品：%1（%2 个字段，共 %3 个寄存器）")
                  .arg(product.shownDisplayName(), QString::number(product.fields.size()),
                       QString::number(product.registersTotal)));
    return true;
}

void MainWindow::applyProduct(const QString &path)
{
    if (!loadProduct(path))
        return;
    // Item-changed handling is suppressed while the table is rebuilt, so the program's own cell
    // writes are not marked as edits. Modified rows and queued writes are dropped because their
    // row numbers belong to the old product.
    paramTable->suppressItemChanged = true;
    paramTable->forgetModifiedRows();
    batchWriter->forgetQueuedWrites();
    buildParamTable();
    paramTable->suppressItemChanged = false;
    applyProductToWindow();
    rebuildProductMenu();
    appendLog(tr("已切换产品：%1（%2）").arg(product.shownDisplayName(), product.id));
    sampler->stopSampling();
    trendChart->clearChartData();
    ui->labDistance->setText(QStringLiteral("--"));
}

void MainWindow::rebuildProductMenu()
{
    const QList<QAction *> entries = productMenu->actions();
    // The first two actions are kept; the rest are the product entries of the previous build and
    // are removed.
    for (int i = 2; i < entries.size(); ++i) {
        productMenu->removeAction(entries.at(i));
        entries.at(i)->deleteLater(); // may be the entry whose trigger got us here
    }
    for (QActionGroup *old : productMenu->findChildren<QActionGroup *>())
        old->deleteLater();
    const QStringList files = productFiles();
    if (files.isEmpty()) {
        productMenu->addAction(tr("（未找到产品配置）"))->setEnabled(false);
        return;
    }
    // One product is shown at a time, so one entry is checked.
    auto *choice = new QActionGroup(productMenu);
    for (const QString &path : files) {
        const QString name = productcatalog::productBaseName(path);
        QAction *entry = productMenu->addAction(name);
        entry->setCheckable(true);
        entry->setActionGroup(choice);
        // An entry is checked when its file's base name equals the product id, ignoring case.
        entry->setChecked(name.compare(product.id, Qt::CaseInsensitive) == 0);
        entry->setData(path);
        connect(entry, &QAction::triggered, this, &MainWindow::onSwitchProduct);
    }
}

void MainWindow::onReloadProducts()
{
    if (port.isOpen()) {
        refuse(tr("请先关闭串口再重新加载产品配置"));
        return;
    }
    const QStringList files = productFiles();
    if (files.isEmpty())
        return;
    for (const QString &path : files) {
        // A reload prefers the file whose base name matches the current id; otherwise it takes the
        // first file found.
        if (productcatalog::productBaseName(path).compare(product.id, Qt::CaseInsensitive) == 0) {
            applyProduct(path);
            return;
        }
    }
    applyProduct(files.first());
}

void MainWindow::onSwitchProduct()
{
    // The sender may not be a QAction, and an entry without a path does nothing.
    auto *entry = qobject_cast<QAction *>(sender());
    const QString path = entry ? entry->data().toString() : QString();
    if (path.isEmpty())
        return;
    if (port.isOpen()) {
        rebuildProductMenu(); // the refused entry does not stay checked
        QMessageBox::information(this, tr("切换产品"), tr("请先关闭串口再切换产品。"));
        return;
    }
    applyProduct(path);
}
