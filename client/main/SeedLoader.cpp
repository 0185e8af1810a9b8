#include "client/main/SeedLoader.h"

#include <cstdint>

#include <QApplication>

#include "engine/SeedPartClient.h"
#include "engine/Tseedread.h"

namespace mirvanel {

SeedLoader::SeedLoader(QObject* context) : call_(context) {}

SeedLoader::~SeedLoader() {
  if (client_) client_->Abort();
  // Its end step will not run now.
  if (call_.Running()) QApplication::restoreOverrideCursor();
  // call_ joins the worker next; the abort makes that quick.
}

bool SeedLoader::Start(const QByteArray& text, Done done) {
  if (call_.Running()) return false;
  struct Load {
    QByteArray text;
    ComPtr<Tseedread> reader = Tseedread::Create();
    std::shared_ptr<SeedPartClient> client;
    std::int32_t result = 1;
  };
  auto load = std::make_shared<Load>();
  load->text = text;
  load->client = client_ = std::make_shared<SeedPartClient>();
  // The worker is joined before done runs, so the reader passes from one
  // thread to the other whole.
  QApplication::setOverrideCursor(Qt::BusyCursor);
  return call_.Start([load] { load->result = load->reader->LoadSeedWith(load->text.constData(), *load->client); },
                     [load, done = std::move(done)] {
                       QApplication::restoreOverrideCursor();
                       done(load->text, load->reader, load->result);
                     });
}

}  // namespace mirvanel
