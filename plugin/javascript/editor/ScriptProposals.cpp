/*
 * Reads completion data into two parts: the first line becomes a list of object names, and the
 * remaining text is kept raw and searched for a tagged section each time one is asked for. Load
 * reads the file's bytes, converts them to text and hands them to LoadFromText. Both clear the old
 * data first, so a failed or partial load never mixes with an earlier one. The static helpers work
 * on a single item line only: InsertText cuts it down, BoldRange finds that cut text again, and
 * StyledItem wraps it in markers.
 */
#include "ScriptProposals.h"

#include "platform/TextCodec.h"

#include <QFile>

bool ScriptProposals::Load(const QString& path) {
  // Clearing before the open means a file that cannot be read leaves nothing behind from an
  // earlier load.
  Clear();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return false;
  const QByteArray bytes = file.readAll();
  LoadFromText(QString::fromStdString(
      mirvanel::FromExchangeText(std::string_view(bytes.constData(), size_t(bytes.size())))));
  return true;
}

void ScriptProposals::LoadFromText(const QString& text) {
  Clear();
  const qsizetype bom = text.startsWith(QChar(0xFEFF)) ? 1 : 0;
  const qsizetype eol = text.indexOf(QLatin1Char('\n'), bom);
  const QString first = eol < 0 ? text.mid(bom) : text.mid(bom, eol - bom);
  // Each name is trimmed and blank entries are dropped, so "a, ,b" gives "a" and "b"; HasObject
  // later compares them case-sensitively.
  for (const QString& name : first.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QString trimmed = name.trimmed();
    if (!trimmed.isEmpty())
      objectNames_ << trimmed;
  }
  // Without a newline there is no section text at all, so every Section lookup answers empty.
  if (eol >= 0)
    sectionText_ = text.mid(eol + 1);
}

void ScriptProposals::Clear() {
  objectNames_.clear();
  sectionText_.clear();
}

bool ScriptProposals::HasObject(const QString& word) const { return objectNames_.contains(word); }

QStringList ScriptProposals::Section(const QString& word) const {
  // The first opening tag wins and the closing tag is searched only after it: for "date",
  // "<date_itemlist>\nx\ny\n</date_itemlist>" gives the lines "x" and "y".
  const QString open = QStringLiteral("<%1_itemlist>").arg(word);
  const QString close = QStringLiteral("</%1_itemlist>").arg(word);
  const qsizetype begin = sectionText_.indexOf(open);
  if (begin < 0)
    return {};
  const qsizetype from = begin + open.size();
  const qsizetype end = sectionText_.indexOf(close, from);
  if (end < 0)
    return {};
  // Trimming drops the blank first and last lines around the tags, including a final "\r"; the
  // inner lines of CRLF text keep theirs until the loop below.
  const QString body = sectionText_.mid(from, end - from).trimmed();
  if (body.isEmpty())
    return {};
  QStringList lines = body.split(QLatin1Char('\n'));
  for (QString& line : lines)
    if (line.endsWith(QLatin1Char('\r')))
      line.chop(1);
  return lines;
}

QStringList ScriptProposals::ItemList(const QString& word) const {
  // Any word without its own section, including the empty word, gets the "null" section.
  return Section(HasObject(word) ? word : QStringLiteral("null"));
}

QString ScriptProposals::InsertText(const QString& item) {
  // Order matters: cutting at "(" first keeps blanks, ":" and "." inside the parameters from
  // counting. "String toUpper(a: int)" gives "toUpper(", "length: int" gives "length", and
  // "Math.abs(x)" gives "abs(".
  QString s = item;
  qsizetype at = s.indexOf(QLatin1Char('('));
  if (at >= 0)
    s.truncate(at + 1);
  at = s.indexOf(QLatin1Char(':'));
  if (at >= 0)
    s.truncate(at);
  at = s.indexOf(QLatin1Char(' '));
  if (at >= 0)
    s.remove(0, at + 1);
  at = s.indexOf(QLatin1Char('.'));
  if (at >= 0)
    s.remove(0, at + 1);
  return s;
}

std::pair<int, int> ScriptProposals::BoldRange(const QString& item) {
  QString name = InsertText(item);
  if (name.endsWith(QLatin1Char('(')))
    name.chop(1);
  if (name.isEmpty())
    return {-1, 0};
  // For "String toUpper(a: int)" the name "toUpper" is found at 7, giving {7, 7}.
  const qsizetype at = item.indexOf(name, 0, Qt::CaseInsensitive);
  if (at < 0)
    return {-1, 0};
  return {int(at), int(name.size())};
}

QString ScriptProposals::StyledItem(const QString& item) {
  const auto [start, length] = BoldRange(item);
  if (start < 0)
    return item;
  // The same item becomes "String \style{+B}toUpper\style{-B}(a: int)".
  return item.left(start) + QStringLiteral("\\style{+B}") + item.mid(start, length) +
         QStringLiteral("\\style{-B}") + item.mid(start + length);
}

QString ScriptProposals::ParameterHint(const QString& objectWord, const QString& method) const {
  if (!HasObject(objectWord))
    return {};
  // Lines are tested with a plain substring match and the first hit decides, even if it has no "("
  // (then empty). "String toUpper(a: int)" gives "a: int"; without ")" the rest of the line is
  // returned.
  for (const QString& line : Section(objectWord)) {
    if (!line.contains(method))
      continue;
    const qsizetype open = line.indexOf(QLatin1Char('('));
    if (open < 0)
      return {};
    const qsizetype close = line.indexOf(QLatin1Char(')'), open + 1);
    return close < 0 ? line.mid(open + 1) : line.mid(open + 1, close - open - 1);
  }
  return {};
}
