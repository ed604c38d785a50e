#pragma once

#include "core/AppContext.h"
#include "store/Journal.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <map>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableView;

namespace korivano {

// The French label of a stored action, and the line that tells what an entry is about.
QString journalActionLabel(const QString& action);
QString journalSummary(const JournalRow& row);
// The whole record of an entry, laid out for reading. userName: whom it names
// (the account's current name).
QString journalRecordText(const JournalRow& row, const QString& userName = {});

// The journal's rows for a filter, newest first, read a page at a time as the
// list is scrolled: a long journal opens as fast as a short one.
class JournalModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit JournalModel(Store& store, QObject* parent = nullptr);

    void setFilter(const JournalFilter& filter);
    const JournalFilter& filter() const { return m_filter; }
    // The entries that match, counted up to kCountedUpTo + 1.
    qint64 total() const { return m_total; }
    const JournalRow* rowAt(int row) const;
    // Whom an entry names: its account under its current name, "Nom inconnu"
    // for a failed login under a name no account has.
    QString userLabel(const JournalRow& row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    static constexpr int kPage = 200;
    static constexpr qint64 kCountedUpTo = 10000;

private:
    Store& m_store;
    JournalFilter m_filter;
    std::vector<JournalRow> m_rows;
    std::vector<QString> m_summaries;
    std::map<qint64, QString> m_accountNames; // by key, read with each filter
    qint64 m_total = 0;
    bool m_more = false; // the last page read was full
};

// "Journal des opérations", the owner's alone.
class JournalScreen : public QWidget {
    Q_OBJECT
public:
    JournalScreen(const AppContext& context, QWidget* parent = nullptr);

    static const QString moduleId;
    JournalModel& model() { return *m_model; }
    // Shows the entry of this row of the list in full.
    void showEntry(int row);

private:
    void applyFilter();
    void reloadUsers();

    AppContext m_context;
    JournalModel* m_model = nullptr;
    QComboBox* m_action = nullptr;
    QComboBox* m_user = nullptr;
    QCheckBox* m_byDay = nullptr;
    QDateEdit* m_day = nullptr;
    QLineEdit* m_search = nullptr;
    QLabel* m_count = nullptr;
    QTableView* m_table = nullptr;
    QPlainTextEdit* m_record = nullptr;
};

} // namespace korivano
