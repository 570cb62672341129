#pragma once

#include <QString>

// dir/baseName.suffix, or, when that name is taken by any directory entry,
// dir/baseName_2.suffix, dir/baseName_3.suffix, ... — the first name still free.
// Recordings started within the same second thus never overwrite each other.
QString uniqueFilePath(const QString &dir, const QString &baseName, const QString &suffix);
