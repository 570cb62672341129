#pragma once

#include <QString>

// dir/baseName.suffix, or, when that name is taken by any directory entry,
// dir/baseName_2.suffix, dir/baseName_3.suffix, ... — the first name still free.
// Recordings started within the same second thus never overwrite each other.
QString uniqueFilePath(const QString &dir, const QString &baseName, const QString &suffix);

// text with every character but ASCII letters, digits, '-' and '_' replaced by
// '_': a name from a configuration file ("../x", "A/B", a character a file
// name cannot hold) must not reach the file system as a path.
QString fileNameSafe(const QString &text);
