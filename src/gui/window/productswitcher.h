#pragma once

#include <QObject>

class MessageLog;
class ProductConfig;
class SerialPort;
class QAction;
class QMenu;
class QMenuBar;
class QWidget;

// Which product the window shows: the start-up choice, the Product menu, and
// switching or reloading while the port is closed.
class ProductSwitcher : public QObject
{
    Q_OBJECT
public:
    ProductSwitcher(ProductConfig &product, const SerialPort &port, MessageLog *log, QWidget *window);

    void loadStartupProduct();
    // The Product menu: reloading, then one entry per product file.
    void addMenu(QMenuBar *menuBar);
    void nameMenuEntries();
    void rebuildProductMenu();

    void reloadProducts();
    void switchTo(const QString &path);

signals:
    // Another product is loaded: the window shows it from now on.
    void productApplied();

private:
    bool loadProduct(const QString &path);
    void applyProduct(const QString &path);

    ProductConfig &product;
    const SerialPort &port;
    MessageLog *log;
    QWidget *window;
    QMenu *productMenu = nullptr;
    QAction *actReloadProducts = nullptr;
};
