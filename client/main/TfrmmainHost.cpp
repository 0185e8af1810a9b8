// The plug-in host side of the window: loading the plug-ins and handing them
// the host, the services they ask for by GUID, and their items in pmfiles and
// pmplugin. Every call into a plug-in goes through CallPlugin.
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QToolButton>

#include "client/host/PluginCall.h"
#include "client/host/PluginMenuItem.h"
#include "client/host/TPluginHost.h"
#include "client/main/Tfrmmain.h"
#include "client/widgets/Tballoon.h"
#include "common/RecordText.h"
#include "engine/TPluginManager.h"
#include "engine/Tblogapi.h"
#include "engine/Tinf_Parser.h"
#include "engine/Tseedread.h"
#include "engine/Ttistory.h"
#include "engine/Ttransbase.h"

namespace mirvanel {

namespace {

// Compares the names case-insensitively after decoding both from UTF-8.
bool SameName(const std::string& a, std::string_view b) {
  return QString::fromUtf8(a).compare(QString::fromUtf8(b.data(), qsizetype(b.size())), Qt::CaseInsensitive) == 0;
}

}  // namespace

// Must run before LoadPlugins, which hands host_ to the plug-ins. pmfiles_ gets this second
// handler after the one that refreshes its fixed commands.
void Tfrmmain::CreatePluginHost() {
  host_ = std::make_unique<TPluginHost>(*this, plugins_->HostVersion());
  connect(pmplugin_, &QMenu::aboutToShow, this, &Tfrmmain::pmpluginPopup);
  connect(pmfiles_, &QMenu::aboutToShow, this, [this] { PluginMenuPopup(pmfiles_); });
}

IPluginHost_V1* Tfrmmain::PluginHost() const { return host_.get(); }

// Two passes: every plug-in gets the application handle and the host before any plug-in gets
// InitMenu. Each menu plug-in initialises both menus.
void Tfrmmain::LoadPlugins() {
  plugins_->SetWarningSink(host_.get());
  plugins_->LoadPlugins();
  const auto list = plugins_->Plugins();
  for (const auto& info : list->items()) {
    if (auto base = QueryPlugin<IBasePlugin>(info->Plugin())) {
      CallPlugin<std::int32_t>(1, "SetApplicationHandle", base.get(), &IBasePlugin::SetApplicationHandle,
                               static_cast<QWidget*>(this));
      CallPlugin<std::int32_t>(1, "SetHost", base.get(), &IBasePlugin::SetHost, static_cast<IUnknown*>(host_.get()));
    }
  }
  for (const auto& info : list->items()) {
    if (auto menu = QueryPlugin<IMenuPlugin_V1>(info->Plugin())) {
      CallPlugin<std::int32_t>(1, "InitMenu", menu.get(), &IMenuPlugin_V1::InitMenu, pmfiles_, kMenuKindFileList);
      CallPlugin<std::int32_t>(1, "InitMenu", menu.get(), &IMenuPlugin_V1::InitMenu, pmplugin_, kMenuKindPlugin);
    }
  }
}

void Tfrmmain::ReleasePlugins() { plugins_.reset(); }

// Returns true only while the host is waiting, after asking it to close when done.
bool Tfrmmain::PluginHostWaiting() {
  if (!host_ || !host_->Waiting()) return false;
  host_->CloseWhenDone();
  return true;
}

// Returns 0 on success and 1 otherwise, with *object set to null first. Seed readers, blog API and
// parser objects are made new for each request, while the list and balloon interfaces are
// forwarded to their owners.
std::int32_t Tfrmmain::QueryHostInterface(const TGUID& iid, void** object) {
  if (!object) return 1;
  *object = nullptr;
  if (iid == ISeedReadPlugin_V1::IID) {
    *object = static_cast<ISeedReadPlugin_V1*>(Tseedread::Create().detach());
    return 0;
  }
  if (iid == ICategoryListPlugin_V1::IID || iid == IFileListPlugin_V1::IID)
    return tistory_ ? tistory_->QueryInterface(iid, object) : 1;
  if (iid == IballoonPlugin_V1::IID) return balloon_ ? balloon_->QueryInterface(iid, object) : 1;
  if (iid == IBlogAPIPlugin_V1::IID) {
    if (!tistory_) return 1;
    const TtistoryAccount account = tistory_->Account();
    // Nobody logged in: there is no blog to talk to.
    if (account.blogid.empty()) return 1;
    *object = static_cast<IBlogAPIPlugin_V1*>(Tblogapi::Create(TtransAccount::From(account)));
    return 0;
  }
  if (iid == IXMLParsePlugin_V1::IID) {
    *object = static_cast<IXMLParsePlugin_V1*>(Tinf_Parser::Create());
    return 0;
  }
  return 1;
}

// Each command gets its own QMenu under the parent, holding the action and titled with the
// caption. FindPluginMenu can then locate it when a plug-in later adds children under
// command->menu. The action's data is the id that AddCommand returns.
std::int32_t Tfrmmain::AddMenuCommand(QMenu* parentMenu, TPluginCommand* command) {
  if (!command || !plugins_) return 1;
  const auto place = FindPluginMenu({pmfiles_, pmplugin_}, parentMenu);
  if (!place) return 1;
  QMenu* parent = place->handle;
  auto* handle = new QMenu(parent);
  auto* item = new QAction(handle);
  SetPluginItemHandle(item, handle);
  item->setText(QString::fromUtf8(command->caption ? command->caption : ""));
  handle->setTitle(item->text());
  item->setEnabled(command->enabled != 0);
  item->setCheckable(command->checked != 0);
  item->setChecked(command->checked != 0);
  item->setShortcut(ShortcutFromText(command->shortcut));
  if (command->icon) item->setIcon(MenuIcon(command->icon));
  connect(item, &QAction::triggered, this, [this, item] { PluginCommandClick(item); });
  parent->addAction(item);
  // Its shortcut works wherever the focus is in the window, as the fixed items' do.
  if (!item->shortcut().isEmpty()) addAction(item);
  // The first child turns its place's item into a submenu.
  if (place->item && !place->item->menu()) place->item->setMenu(parent);
  item->setData(plugins_->AddCommand(command));
  command->menu = handle;
  return 0;
}

// Removes the item and every plug-in item below it, each from both its menu and the window.
std::int32_t Tfrmmain::RemoveMenuCommand(QMenu* menu) {
  const auto place = FindPluginMenu({pmfiles_, pmplugin_}, menu);
  if (!place || !place->item) return 1;  // not ours, or one of the two root menus
  std::vector<QAction*> items = PluginItemsBelow(place->handle);
  items.push_back(place->item);
  // The sub-items' records go too: the plug-in may free them with the item.
  for (QAction* a : items) {
    if (plugins_) plugins_->RemoveCommand(a->data().toInt());
    removeAction(a);
  }
  place->container->removeAction(place->item);
  // A container item left with no actions drops its submenu, so no empty submenu is shown.
  if (place->containerItem && place->container->actions().isEmpty())
    place->containerItem->setMenu(static_cast<QMenu*>(nullptr));
  // Later: the item may be the one whose click is being handled right now.
  place->handle->deleteLater();
  return 0;
}

// Finds the owning plug-in by name, case-insensitively, and runs the command number on the first
// match only.
void Tfrmmain::PluginCommandClick(QAction* item) {
  if (!plugins_ || !item) return;
  const TPluginCommand* command = plugins_->FindCommand(item->data().toInt());
  if (!command) return;
  const std::string owner(RecordText(command->pluginName));
  const std::int32_t number = command->commandNo;
  const auto list = plugins_->Plugins();
  for (const auto& info : list->items()) {
    auto plugin = QueryPlugin<IMenuPlugin_V1>(info->Plugin());
    if (!plugin || !SameName(PluginText(plugin.get(), &IBasePlugin::GetName, "GetName"), owner)) continue;
    CallPlugin<std::int32_t>(1, "ExecuteCommand", plugin.get(), &IMenuPlugin_V1::ExecuteCommand, number);
    return;
  }
}

// Copies the command's current caption, state and check mark back to its action and handle.
void Tfrmmain::RefreshPluginItem(QAction* item) {
  if (!plugins_ || !item) return;
  const TPluginCommand* command = plugins_->FindCommand(item->data().toInt());
  if (!command) return;
  item->setText(QString::fromUtf8(command->caption ? command->caption : ""));
  if (QMenu* handle = PluginItemHandle(item)) handle->setTitle(item->text());
  item->setEnabled(command->enabled != 0);
  item->setCheckable(command->checked != 0);
  item->setChecked(command->checked != 0);
}

// Every menu plug-in may update its records first; then every plug-in item below the menu is
// refreshed from them.
void Tfrmmain::PluginMenuPopup(QMenu* menu) {
  if (plugins_) {
    const auto list = plugins_->Plugins();
    for (const auto& info : list->items())
      if (auto plugin = QueryPlugin<IMenuPlugin_V1>(info->Plugin()))
        CallPlugin<std::int32_t>(1, "UpdateMenu", plugin.get(), &IMenuPlugin_V1::UpdateMenu, menu);
  }
  for (QAction* item : PluginItemsBelow(menu)) RefreshPluginItem(item);
}

void Tfrmmain::pmpluginPopup() {
  PluginMenuPopup(pmplugin_);
  // N17 shows only when the menu holds a single action.
  if (QAction* none = Command("N17")) none->setVisible(pmplugin_->actions().size() == 1);
}

void Tfrmmain::TBSubmenuItem4Click() {
  auto* button = findChild<QToolButton*>("TBSubmenuItem4");
  QPoint at;
  if (button && button->underMouse()) {
    at = button->mapToGlobal(QPoint(0, button->height()));
  } else {
    // Opened without the mouse on the button: at the bottom edge of the
    // window under the mouse, a little left of it.
    const QPoint cursor = QCursor::pos();
    QWidget* under = QApplication::widgetAt(cursor);
    const QWidget* window = under ? under->window() : this;
    // Placed 5 pixels left of the cursor, at the bottom edge of that window.
    at = QPoint(cursor.x() - 5, window->frameGeometry().bottom());
  }
  pmplugin_->popup(at);
}

}  // namespace mirvanel
