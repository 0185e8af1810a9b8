// Commands of the stored folder tree and file list: login, refresh, up,
// search. The tree and the list themselves come with the stored-file commands.
#include <QTreeWidget>

#include "client/login/Tfrmlogin.h"
#include "client/main/Tfrmmain.h"

namespace mirvanel {

void Tfrmmain::TBItem3Click() {
  if (!tistory_ || login_) return;
  Tfrmlogin login(*tistory_, this);
  login_ = &login;
  login.exec();
  login_ = nullptr;
  // The folder tree is rebuilt from the catalogue by the stored-file commands.
  RefreshInfoBar();
}
void Tfrmmain::TBItem1Click() { NotYet(); }
void Tfrmmain::TBItem9Click() { NotYet(); }
void Tfrmmain::TBItem26Click() { NotYet(); }

QString Tfrmmain::SelectedFolderPath() const {
  QStringList parts;
  for (QTreeWidgetItem* node = folders_->currentItem(); node; node = node->parent()) parts.prepend(node->text(0));
  return parts.join('/');
}

bool Tfrmmain::CanUpload() const { return folders_->currentItem() && listMode_ == ListMode::Folder; }

// The file list's rows come with the stored-file commands; until then it is empty.
int Tfrmmain::FileCount() const { return 0; }
const FileListRow* Tfrmmain::RowAt(int) const { return nullptr; }
std::vector<int> Tfrmmain::SelectedRows() const { return {}; }
int Tfrmmain::CurrentRow() const { return -1; }
void Tfrmmain::SelectRow(int) {}
std::string Tfrmmain::SelectedCategoryId() const { return folders_->currentItem() ? "0" : std::string(); }
QString Tfrmmain::SelectedCategoryName() const { return QString(); }
void Tfrmmain::ShowSeedList(Tseedread*) {}

}  // namespace mirvanel
