#pragma once

#include <QString>
#include <QStringList>

// Where product files are found. Pure functions of a folder so that tests can point them
// at a temporary tree; the window passes the executable's folder.
namespace productcatalog {

// The "*.json" files of <executableDir>/products in name order, as absolute paths; when
// that folder is missing or holds none, those of <executableDir>/../../products (a build
// tree run from its bin folder), then those of <executableDir>/../share/lmv/products (an
// installed program). Empty when none has any.
QStringList findProductFiles(const QString &executableDir);

// The file name without its last extension: "my.product.json" gives "my.product". Text of
// the product's menu entry, compared with the product id ignoring case.
QString productBaseName(const QString &path);

} // namespace productcatalog
