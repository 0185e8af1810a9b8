/*
 * Relays notices among registered controls. Each control is a QObject that is also a
 * TJamShellLinkClient, held by QPointer so that a destroyed control drops out without
 * unregistering. A notice goes to every live control except its sender through LinkMessage.
 * FolderChanged and ObjectSelected switch Enabled off while they forward, so a receiver that
 * announces its own change is not relayed around again. OnChange runs after the guard is lifted.
 * UpOneLevel stops at the first control that answers 1.
 */
#include "shellbrowser/TJamShellLink.h"

#include <algorithm>

#include "shellbrowser/TJamSelectionList.h"

namespace mirvanel {

namespace {

// dynamic_cast gives null for an object that is not a TJamShellLinkClient.
TJamShellLinkClient* ClientOf(QObject* o) { return dynamic_cast<TJamShellLinkClient*>(o); }

// Enabled is the re-entrancy guard of a forward; it comes back even when a
// receiver throws.
struct GuardOff {
  bool& flag;
  explicit GuardOff(bool& f) : flag(f) { flag = false; }
  ~GuardOff() { flag = true; }
};

}  // namespace

TJamShellLink::TJamShellLink(QObject* owner) : QObject(owner), selection_(new TJamSelectionList(this)) {}

TJamShellLink::~TJamShellLink() = default;

void TJamShellLink::Register(QObject* control) {
  if (!control || !ClientOf(control)) return;
  // Dead pointers are pruned on each call, so controls_ does not grow with destroyed controls.
  std::erase_if(controls_, [](const QPointer<QObject>& p) { return p.isNull(); });
  for (auto& c : controls_)
    if (c == control) return;
  controls_.emplace_back(control);
}

void TJamShellLink::Unregister(QObject* control) {
  std::erase_if(controls_, [control](const QPointer<QObject>& p) { return p.isNull() || p == control; });
}

int TJamShellLink::RegisteredCount() const {
  return static_cast<int>(std::count_if(controls_.begin(), controls_.end(), [](auto& p) { return !p.isNull(); }));
}

int TJamShellLink::forward(QObject* sender, unsigned message, const ShellId* folder, const std::string* object,
                           bool stopAtOne) {
  // A copy: a receiver may register or unregister controls while it reacts.
  std::vector<QPointer<QObject>> targets = controls_;
  for (auto& t : targets) {
    if (t.isNull() || t == sender) continue;  // a destroyed control simply does not answer
    TJamShellLinkClient* client = ClientOf(t.data());
    if (!client) continue;
    int answer = client->LinkMessage(message, folder, object);
    // Only an answer of exactly 1 stops the forward; any other answer lets the next control try.
    if (stopAtOne && answer == 1) return 1;
  }
  return 0;
}

void TJamShellLink::FolderChanged(QObject* sender, const ShellId& folder) {
  // During a forward, a nested FolderChanged from a receiver returns here, and its OnChange does
  // not run either.
  if (!Enabled) return;
  {
    GuardOff guard(Enabled);
    forward(sender, kLinkFolderChanged, &folder, nullptr, false);
  }
  if (OnChange) OnChange();
}

void TJamShellLink::ObjectSelected(QObject* sender, const ShellId& folder, const std::string& object) {
  if (!Enabled) return;
  {
    GuardOff guard(Enabled);
    forward(sender, kLinkObjectSelected, &folder, &object, false);
  }
  if (OnChange) OnChange();
}

// These three forward without the Enabled guard and never run OnChange.
void TJamShellLink::SelectAll(QObject* sender) { forward(sender, kLinkSelectAll, nullptr, nullptr, false); }
void TJamShellLink::Refresh(QObject* sender) { forward(sender, kLinkRefresh, nullptr, nullptr, false); }
void TJamShellLink::RefreshLater(QObject* sender) { forward(sender, kLinkRefreshLater, nullptr, nullptr, false); }

int TJamShellLink::UpOneLevel(QObject* sender) {
  // Another control went up, so the sender stays and 0 is returned. Otherwise the sender's own
  // LinkMessage handles it when the sender is a client.
  if (forward(sender, kLinkUpOneLevel, nullptr, nullptr, true) == 1) return 0;
  if (TJamShellLinkClient* self = ClientOf(sender)) return self->LinkMessage(kLinkUpOneLevel, nullptr, nullptr);
  return 0;
}

}  // namespace mirvanel
