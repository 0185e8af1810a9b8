#include "ScriptProposals.h"

bool ScriptProposals::Load(const QString&) { Clear(); return false; }
void ScriptProposals::LoadFromText(const QString&) { Clear(); }
void ScriptProposals::Clear() { objectNames_.clear(); sectionText_.clear(); }
bool ScriptProposals::HasObject(const QString& word) const { return objectNames_.contains(word); }
QStringList ScriptProposals::Section(const QString&) const { return {}; }
QStringList ScriptProposals::ItemList(const QString&) const { return {}; }
QString ScriptProposals::InsertText(const QString& item) { return item; }
std::pair<int, int> ScriptProposals::BoldRange(const QString&) { return {-1, 0}; }
QString ScriptProposals::StyledItem(const QString& item) { return item; }
QString ScriptProposals::ParameterHint(const QString&, const QString&) const { return {}; }
