#include "Tframeedit.h"

#include <Qsci/qsciscintilla.h>

#include <QFileInfo>
#include <QVBoxLayout>

Tframeedit::Tframeedit(QWidget* parent) : QWidget(parent) {
  for (int i = 0; i < 10; ++i) {
    bookmarkHandles_[i] = -1;
    bookmarkColumns_[i] = 0;
  }
  synEdit1_ = new QsciScintilla(this);
  synEdit1_->setObjectName(QStringLiteral("SynEdit1"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(synEdit1_);
  connect(synEdit1_, &QsciScintilla::modificationChanged, this, &Tframeedit::modificationChanged);
}

Tframeedit::~Tframeedit() = default;

void Tframeedit::SetFileName(const QByteArray& fileName) { fileName_ = fileName; }
QString Tframeedit::Caption() const {
  if (fileName_.isEmpty())
    return QStringLiteral("새 문서");
  return QFileInfo(QFile::decodeName(fileName_)).fileName();
}
void Tframeedit::SetErrorLine(int line) { errorLine_ = line; }
void Tframeedit::ClearErrorLine() { errorLine_ = -1; }
void Tframeedit::SetProposals(const ScriptProposals* proposals) { proposals_ = proposals; }
void Tframeedit::SetBookmark(int) {}
void Tframeedit::GotoBookmark(int) {}
int Tframeedit::BookmarkLine(int) const { return -1; }
int Tframeedit::CaretLine() const { return 1; }
int Tframeedit::CaretColumn() const { return 1; }
void Tframeedit::SetCaret(int, int) {}
bool Tframeedit::IsModified() const { return synEdit1_->isModified(); }
void Tframeedit::SetModified(bool modified) { synEdit1_->setModified(modified); }
void Tframeedit::ShowCompletion() {}
void Tframeedit::ShowParameterHint() {}
void Tframeedit::CloseCompletion() {}
QStringList Tframeedit::CompletionItems() const { return {}; }
bool Tframeedit::CompletionVisible() const { return false; }
QWidget* Tframeedit::CompletionWidget() const { return nullptr; }
void Tframeedit::AcceptCompletion(int) {}
bool Tframeedit::eventFilter(QObject* watched, QEvent* event) { return QWidget::eventFilter(watched, event); }
void Tframeedit::OnCharAdded(int) {}
void Tframeedit::OnMarginClicked(int, int) {}
void Tframeedit::RefreshCompletion() {}
QString Tframeedit::LineTextBeforeCaret() const { return {}; }
int Tframeedit::TokenStartPosition() const { return -1; }
