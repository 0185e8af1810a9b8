#include "EditorSearch.h"

namespace EditorSearch {

State& GetState() {
  static State state;
  return state;
}
void ResetState() { GetState() = State(); }
void Find(Tframeedit*, QWidget*) {}
void Replace(Tframeedit*, QWidget*) {}
void FindNext(Tframeedit*) {}
int SearchReplace(Tframeedit*, bool, bool) { return 0; }
void SetBeepHook(std::function<void()>) {}

}  // namespace EditorSearch
