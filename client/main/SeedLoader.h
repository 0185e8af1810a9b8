// Reads a seed, from a file or a web address, on a worker thread, so a slow
// or silent web server never holds up the window. The reader comes back on
// the window's thread. Destroying the loader aborts a fetch under way and
// joins the worker.
#pragma once

#include <functional>
#include <memory>

#include <QByteArray>

#include "client/login/BackgroundCall.h"
#include "common/ComPtr.h"

class QObject;

namespace mirvanel {

class SeedPartClient;
class Tseedread;

class SeedLoader {
public:
  // result: 0 when the seed was read, else 1 with the reader's error text.
  using Done = std::function<void(const QByteArray& text, ComPtr<Tseedread> reader, int result)>;

  // done runs on context's thread; context must outlive the loader.
  explicit SeedLoader(QObject* context);
  ~SeedLoader();
  SeedLoader(const SeedLoader&) = delete;
  SeedLoader& operator=(const SeedLoader&) = delete;

  bool Running() const { return call_.Running(); }
  // False (nothing started) while a load runs. The busy cursor shows
  // until done runs.
  bool Start(const QByteArray& text, Done done);

private:
  std::shared_ptr<SeedPartClient> client_;  // of the load under way
  BackgroundCall call_;
};

}  // namespace mirvanel
