#pragma once

#include <QString>

// Where the program keeps what it records (CSV files, quick and manual logs).
namespace datapaths {

// The logs folder for a program whose executable lies in appDir:
// - installed (appDir is a "bin" folder beside "share/lmv"): userDataDir + "/logs";
// - otherwise appDir + "/logs" when it can be created and written to (it is
//   created then);
// - else userDataDir + "/logs".
QString logsDirFor(const QString &appDir, const QString &userDataDir);

// logsDirFor the running program and the per-user data folder of the platform.
QString logsDir();

} // namespace datapaths
