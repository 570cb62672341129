#include "core/product/productsource.h"

#include "core/product/productcatalog.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {
const QString builtInProduct = QStringLiteral(":/products/lmv.json");
}

bool loadNamedProduct(const QString &name, const QString &executableDir, ProductConfig *product,
                      QString *error)
{
    if (name.isEmpty())
        return product->loadFromFile(builtInProduct, error);
    // Anything at that path but a folder is the user's file: the loader says why a FIFO
    // or a device is refused rather than the catalogue saying it found nothing.
    const QFileInfo named(name);
    if (named.exists() && !named.isDir())
        return product->loadFromFile(name, error);
    for (const QString &path : productcatalog::findProductFiles(executableDir)) {
        ProductConfig candidate;
        if (!candidate.loadFromFile(path, nullptr))
            continue;
        if (candidate.id.compare(name, Qt::CaseInsensitive) == 0 ||
            productcatalog::productBaseName(path).compare(name, Qt::CaseInsensitive) == 0) {
            *product = candidate;
            return true;
        }
    }
    *error = QCoreApplication::translate("MainWindow", "找不到产品「%1」（既不是文件，也不在产品目录中）")
                 .arg(name);
    return false;
}
