#include "core/product/productcatalog.h"

#include <QDir>
#include <QFileInfo>

namespace productcatalog {

namespace {

QStringList jsonFilesIn(const QString &folderPath)
{
    // The canonical form is absolute and free of "..", and empty when the folder is missing.
    const QString canonical = QDir(folderPath).canonicalPath();
    if (canonical.isEmpty())
        return {};
    const QDir folder(canonical);
    QStringList paths;
    for (const QString &name : folder.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
        paths.append(folder.absoluteFilePath(name));
    return paths;
}

} // namespace

QStringList findProductFiles(const QString &executableDir)
{
    // Beside the executable first, so a local folder overrides the packaged products of an
    // installed program (<prefix>/bin/lmv finds <prefix>/share/lmv/products).
    const QDir base(executableDir);
    for (const QString &candidate : {QStringLiteral("products"), QStringLiteral("../../products"),
                                     QStringLiteral("../share/lmv/products")}) {
        const QStringList files = jsonFilesIn(base.absoluteFilePath(candidate));
        if (!files.isEmpty())
            return files;
    }
    return {};
}

QString productBaseName(const QString &path)
{
    return QFileInfo(path).completeBaseName();
}

} // namespace productcatalog
