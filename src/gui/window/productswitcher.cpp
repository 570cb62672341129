/*
 * Keeps the shared ProductConfig in step with the product files the catalog finds beside the
 * executable, and falls back to the built-in resource when a file will not load. applyProduct
 * loads a file, rebuilds the Product menu so its check mark follows the loaded id, then emits
 * productApplied. Entries chosen from the menu and reloads are refused while the port is open.
 * addMenu has to run before nameMenuEntries and rebuildProductMenu, because both use productMenu
 * without checking it.
 */
#include "gui/window/productswitcher.h"

#include "gui/messagelog.h"
#include "core/windowtext.h"
#include "core/product/productcatalog.h"
#include "core/product/productconfig.h"
#include "core/channel/serialport.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

namespace {
const QString builtInProduct = QStringLiteral(":/products/lmv.json");

QStringList productFiles()
{
    return productcatalog::findProductFiles(QCoreApplication::applicationDirPath());
}
} // namespace

ProductSwitcher::ProductSwitcher(ProductConfig &config, const SerialPort &serialPort, MessageLog *messageLog,
                                 QWidget *parentWindow)
    : QObject(parentWindow), product(config), port(serialPort), log(messageLog), window(parentWindow)
{
}

void ProductSwitcher::loadStartupProduct()
{
    const QStringList files = productFiles();
    // With no product files found, the built-in resource is loaded directly; otherwise the
    // catalog's first file is tried, and loadProduct may still fall back to the built-in one.
    if (!loadProduct(files.isEmpty() ? builtInProduct : files.first()))
        log->appendError(WindowText::tr("产品配置加载失败，界面可能不完整"));
}

bool ProductSwitcher::loadProduct(const QString &path)
{
    QString error;
    // A failed file is logged with its path, then the built-in resource is tried; false only when
    // both loads fail.
    if (!product.loadFromFile(path, &error)) {
        log->appendError(WindowText::tr("加载产品配置失败（%1）：%2").arg(path, error));
        QString builtInError;
        if (!product.loadFromFile(builtInProduct, &builtInError)) {
            log->appendError(WindowText::tr("内置产品配置也加载失败：%1").arg(builtInError));
            return false;
        }
        log->appendError(WindowText::tr("已退回内置产品配置"));
    }
    // Logged after either the requested file or the fallback loaded, so the name and counts are
    // those of what is actually in use.
    log->appendLog(WindowText::tr("产品：%1（%2 个字段，共 %3 个寄存器）")
                       .arg(product.shownDisplayName(), QString::number(product.fields.size()),
                            QString::number(product.registersTotal)));
    return true;
}

void ProductSwitcher::applyProduct(const QString &path)
{
    // On failure the menu is left as it was and productApplied is not emitted.
    if (!loadProduct(path))
        return;
    rebuildProductMenu();
    log->appendLog(WindowText::tr("已切换产品：%1（%2）").arg(product.shownDisplayName(), product.id));
    emit productApplied();
}

void ProductSwitcher::addMenu(QMenuBar *menuBar)
{
    // Title and text stay empty here; nameMenuEntries fills them, also after a language change.
    productMenu = menuBar->addMenu(QString());
    actReloadProducts = productMenu->addAction(QString());
    connect(actReloadProducts, &QAction::triggered, this, &ProductSwitcher::reloadProducts);
    productMenu->addSeparator();
    rebuildProductMenu();
}

void ProductSwitcher::nameMenuEntries()
{
    productMenu->setTitle(WindowText::tr("产品(&P)"));
    actReloadProducts->setText(WindowText::tr("重新加载产品配置"));
}

void ProductSwitcher::rebuildProductMenu()
{
    const QList<QAction *> entries = productMenu->actions();
    // Index 2 skips the reload action and the separator that addMenu put first; everything after
    // them is a product entry or the placeholder.
    for (int i = 2; i < entries.size(); ++i) {
        productMenu->removeAction(entries.at(i));
        entries.at(i)->deleteLater(); // may be the entry whose trigger got us here
    }
    // The previous exclusive group goes too, so groups do not pile up under the menu across
    // rebuilds.
    for (QActionGroup *old : productMenu->findChildren<QActionGroup *>())
        old->deleteLater();
    const QStringList files = productFiles();
    if (files.isEmpty()) {
        // A disabled placeholder sits after the separator and is removed by the next rebuild like
        // any entry.
        productMenu->addAction(WindowText::tr("（未找到产品配置）"))->setEnabled(false);
        return;
    }
    // One product is shown at a time, so one entry is checked.
    auto *choice = new QActionGroup(productMenu);
    for (const QString &path : files) {
        const QString name = productcatalog::productBaseName(path);
        QAction *entry = productMenu->addAction(ProductConfig::literalActionText(name));
        entry->setCheckable(true);
        entry->setActionGroup(choice);
        // The check follows the loaded product's id, compared to the file's base name ignoring
        // case; when no base name matches, no entry is checked.
        entry->setChecked(name.compare(product.id, Qt::CaseInsensitive) == 0);
        entry->setData(path);
        connect(entry, &QAction::triggered, this, [this, path] { switchTo(path); });
    }
}

void ProductSwitcher::reloadProducts()
{
    // Reloading rereads the current product's file and would change the register layout, so it
    // waits until the port is closed.
    if (port.isOpen()) {
        log->reportError(WindowText::tr("请先关闭串口再重新加载产品配置"));
        return;
    }
    const QStringList files = productFiles();
    if (files.isEmpty())
        return;
    // The file whose base name matches the current id is preferred; without a match the first file
    // found is applied.
    for (const QString &path : files) {
        if (productcatalog::productBaseName(path).compare(product.id, Qt::CaseInsensitive) == 0) {
            applyProduct(path);
            return;
        }
    }
    applyProduct(files.first());
}

void ProductSwitcher::switchTo(const QString &path)
{
    if (path.isEmpty())
        return;
    if (port.isOpen()) {
        // The exclusive group has already moved the check to the clicked entry; rebuilding puts it
        // back on the entry matching product.id.
        rebuildProductMenu(); // the refused entry does not stay checked
        QMessageBox::information(window, WindowText::tr("切换产品"),
                                 WindowText::tr("请先关闭串口再切换产品。"));
        return;
    }
    applyProduct(path);
}
