#pragma once

#include "core/AppContext.h"
#include "core/LocalDates.h"

#include <QAbstractTableModel>
#include <QSet>
#include <QString>

#include <string_view>
#include <vector>

namespace korivano {

// The texts that differ between the sale screens sharing the sales history.
struct SalesHistoryTexts {
    QString title;
    QString subtitle;
    QString searchPlaceholder;
    QString empty;
    QString noneTicked;
    QString deleteQuestion; // "{count}" stands for the number of ticked rows
    QString deleted;
};

// The past sales of one transaction type, newest first (equal instants in key
// order), with a search and ticks. It keeps one light row per sale and follows
// the store by fetching only the sales it does not know yet, so that a history
// of years stays quick to search and to update.
class SalesHistory : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Tick, Date, Client, Detail, Amount, ColumnCount };

    SalesHistory(const AppContext& context, QString type, SalesHistoryTexts texts, QObject* parent = nullptr);

    const SalesHistoryTexts& texts() const { return m_texts; }

    void setSearch(const QString& text);
    const QString& search() const { return m_search; }
    // No row to show (no sale yet, none matching the search, or a failed read).
    bool isEmpty() const { return m_visible.empty(); }
    // The last read of the sales failed: no row is shown rather than a part of them.
    bool readFailed() const { return m_readFailed; }
    qint64 idAt(int row) const;

    void toggleTick(qint64 id);
    bool isTicked(qint64 id) const { return m_ticked.contains(id); }
    int tickedCount() const { return static_cast<int>(m_ticked.size()); }
    void deleteCheckedSales();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

Q_SIGNALS:
    void ticksChanged();

public:
    // One sale as the history shows it.
    struct Row {
        qint64 id = 0;
        qint64 instant = 0; // ms since 1970, for the order
        QString date;       // dd/MM/yyyy HH:mm, local time
        QString customer;
        QString description;
        double amount = 0;
        bool unnamed = false; // no customerName stored: shown as the counter customer
        QString haystack;     // lower-cased "{description} {customerName} {amount} {date}"
    };

private:
    void sync();
    void readSales();
    bool appendNewer();
    void loadRows(const QString& condition, const std::vector<qint64>& binds);
    void applyFilter();
    void buildHaystack(Row& row);
    Row makeRow(qint64 id, std::string_view date, const QString& customer, const QString& description,
                double amount);

    AppContext m_context;
    QString m_type;
    SalesHistoryTexts m_texts;
    std::vector<Row> m_rows;    // every sale of the type, in display order
    std::vector<int> m_visible; // indexes into m_rows matching the search
    QString m_search;
    QSet<qint64> m_ticked;
    LocalDateFormatter m_dates;
    bool m_haystacksReady = false;
    bool m_loaded = false;
    bool m_readFailed = false;
};

} // namespace korivano
