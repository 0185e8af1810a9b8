// Keeps a folder tree and file lists on one folder: a control that changes
// folder tells the link, and the link passes the notice to every other
// registered control. It also owns the check-box selection they share.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

#include "platform/shell/ShellId.h"
#include "shellbrowser/TJamShellLinkClient.h"

namespace mirvanel {

class TJamSelectionList;

class TJamShellLink : public QObject {
  Q_OBJECT
public:
  explicit TJamShellLink(QObject* owner = nullptr);
  ~TJamShellLink() override;

  QString Version() const { return "TJamShellLink V3.11"; }

  // control must also be a TJamShellLinkClient; registering twice does nothing.
  void Register(QObject* control);
  void Unregister(QObject* control);
  int RegisteredCount() const;

  void FolderChanged(QObject* sender, const ShellId& folder);
  void ObjectSelected(QObject* sender, const ShellId& folder, const std::string& object);
  void SelectAll(QObject* sender);
  void Refresh(QObject* sender);
  void RefreshLater(QObject* sender);  // sender may be null: everyone
  // Asks the others to go up; when none does, the sender itself is asked.
  int UpOneLevel(QObject* sender);

  bool Enabled = true;
  bool ShowParent = true;  // set by a tree: whether its selected node is below the root
  std::function<void()> OnChange;
  TJamSelectionList* Selection() const { return selection_; }

private:
  int forward(QObject* sender, unsigned message, const ShellId* folder, const std::string* object, bool stopAtOne);

  std::vector<QPointer<QObject>> controls_;
  TJamSelectionList* selection_;
};

}  // namespace mirvanel
