// The script's check-box list (window.newlistview): rows and columns the
// script fills, shown by the manager window (message 2037), which copies the
// user's check marks back into the rows while the job waits.
#pragma once

#include <jsapi.h>

#include <string>
#include <vector>

#include "plugin/javascript/core/TJSMadeObject.h"

namespace mirvanel {

class TJSlistview : public TJSMadeObject {
public:
  // Used when the script leaves out show's size.
  static constexpr int kDefaultWidth = 400;
  static constexpr int kDefaultHeight = 300;

  struct Row {
    std::string caption, sub1, sub2;
    bool checked = false;
  };
  struct Column {
    std::string caption;
    int width = 0;
  };

  // window.newlistview: a new list; null outside a run.
  static bool New(JSContext* cx, unsigned argc, JS::Value* vp);

  // For the window during 2037 (the job waits meanwhile).
  std::vector<Row> rows;
  std::vector<Column> columns;
};

}  // namespace mirvanel
