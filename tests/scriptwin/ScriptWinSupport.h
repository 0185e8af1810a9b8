// A manager window over temporary folders and the fake host, and the means to
// answer the modal windows it opens, one after another.
#pragma once

#include <QColor>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/TPluginManager.h"
#include "plugin/javascript/window/Tfrmmain.h"
#include "tests/plugins/FakeHost.h"
#include "tests/support/TestSupport.h"

class Tframeedit;

namespace mirvanel::test {

struct ScriptWindow {
  TempDir dir;
  std::string pluginFolder = dir.path() + "/plugin";
  std::string shipped = pluginFolder + "/js";
  std::string user = dir.path() + "/user/js";
  std::string temp = dir.path() + "/cache/plug_zentrava/tmp";
  TPluginManager manager{dir.path()};
  FakeHost host{manager};
  zentrava::ZentravaContext context;
  std::unique_ptr<zentrava::Tfrmmain> frm;

  ScriptWindow();
  ~ScriptWindow();
  // Shown and done reading its script list.
  zentrava::Tfrmmain& Open();
  // Puts text in the current tab and runs it to its end.
  bool Run(const std::string& text, int timeoutMs = 20000);
  Tframeedit* Frame() const;

  // The output pane: text and colour of each line.
  std::vector<std::pair<QString, QColor>> Lines() const;
  QStringList Texts() const;
};

// Answers modal windows in the order they open; each handler closes its window.
class ModalQueue {
public:
  ModalQueue();
  void Add(std::function<void(QWidget*)> handler) { handlers_.push_back(std::move(handler)); }
  bool Done() const { return handlers_.empty(); }
  // What each handled window was, in order.
  std::vector<QString> classes;

private:
  std::deque<std::function<void(QWidget*)>> handlers_;
  QTimer timer_;
};

}  // namespace mirvanel::test
