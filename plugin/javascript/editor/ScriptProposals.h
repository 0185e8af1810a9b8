#pragma once

#include <QString>
#include <QStringList>
#include <utility>

// Completion data of the script editor: line 1 of js/propose.dat names the objects
// (comma separated, lower case); the rest holds one "<name_itemlist>" section per
// object and a "null" section for every other word.
class ScriptProposals {
public:
  // False (and empty data) when the file cannot be read; the file is optional.
  // UTF-8, or code page 949 when the bytes are not UTF-8.
  bool Load(const QString& path);
  void LoadFromText(const QString& text);
  void Clear();

  const QStringList& ObjectNames() const { return objectNames_; }
  const QString& SectionText() const { return sectionText_; }
  bool HasObject(const QString& word) const;

  // The section's lines of `word`; empty when the section is missing.
  QStringList Section(const QString& word) const;
  // The displayed items after `word`: its section, or the "null" section for an
  // unknown word.
  QStringList ItemList(const QString& word) const;

  // What choosing `item` inserts: cut after the first "(", before the first ":",
  // then after the first blank and after the first ".".
  static QString InsertText(const QString& item);
  // Where the inserted text (without a final "(") first occurs in `item`, without
  // regard to case: {start, length}, or {-1, 0}.
  static std::pair<int, int> BoldRange(const QString& item);
  // The item with its bold part wrapped in "\style{+B}" and "\style{-B}".
  static QString StyledItem(const QString& item);

  // The parameter hint of `method` called on `objectWord`: the text between "(" and
  // ")" of the first line of the object's section that contains the method name.
  // Empty for an unknown object or when nothing fits.
  QString ParameterHint(const QString& objectWord, const QString& method) const;

private:
  QStringList objectNames_;
  QString sectionText_;
};
