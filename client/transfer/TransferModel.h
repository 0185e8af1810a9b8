// The rows of the transfer view: one per transfer job, its log lines as child
// rows. Texts are made when the tree paints, from a fresh snapshot of each
// job's progress, so repainting is the whole refresh.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QAbstractItemModel>
#include <QIcon>

#include "client/transfer/TTransLogLine.h"
#include "engine/TSimpleConfig.h"
#include "engine/Ttransbase.h"

namespace mirvanel {

class TransferModel : public QAbstractItemModel {
  Q_OBJECT
public:
  // The progress ratio (double 0..1) of a transfer row, for the delegate.
  static constexpr int kRatioRole = Qt::UserRole + 1;

  struct Row {
    std::uint64_t id;
    Ttransbase* job;  // owned by the view's job list; valid while the row exists
    JobKind kind;
    std::vector<TTransLogLine> log;
  };

  explicit TransferModel(const TSimpleConfig& settings, QObject* parent = nullptr);

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Appends a transfer row; its id.
  std::uint64_t AddRow(Ttransbase* job);
  void RemoveRow(std::uint64_t id);
  // Null when there is no such row.
  Row* FindById(std::uint64_t id);
  Row* FindByJob(const Ttransbase* job);
  // The index of a transfer row.
  QModelIndex RowIndex(const Row* row) const;
  // The transfer row an index belongs to and whether it is that row itself.
  Row* RowOf(const QModelIndex& index, bool* isTransferRow = nullptr) const;
  const std::vector<std::unique_ptr<Row>>& Rows() const { return rows_; }

  void AddLine(Row* row, const QString& text, std::uint8_t kind);
  // Several lines in one insertion.
  void AddLines(Row* row, std::vector<TTransLogLine> lines);

private:
  int Position(const Row* row) const;
  QIcon IconOf(const std::string& path) const;

  const TSimpleConfig& settings_;
  std::vector<std::unique_ptr<Row>> rows_;
  std::uint64_t nextId_ = 1;
};

}  // namespace mirvanel
