// Window tests run side by side under ctest -j: each process gets config,
// data and cache folders of its own, and the seed server stays off at start
// and listens on a free port when a test starts it (its default port is one
// for the whole machine).
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>

#include "engine/TSimpleConfig.h"

namespace mirvanel::test {

inline int FreeLoopbackPort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

// Call before the first window is made; keeps the folder for the process's life.
inline void UseOwnWindowTestHome() {
  static QTemporaryDir home;
  for (const char* sub : {"config", "data", "cache"}) QDir(home.path()).mkpath(sub);
  qunsetenv("MIRVANEL_HOME");
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
  qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
  QFile config(QString::fromStdString(TSimpleConfig::DefaultFileName()));
  if (config.open(QIODevice::WriteOnly))
    config.write(QByteArray("[config]\nc_serverautostart=0\nc_serverenableuserport=1\nc_serveruserport=") +
                 QByteArray::number(FreeLoopbackPort()) + "\n");
}

}  // namespace mirvanel::test
