#pragma once

#include "core/AppContext.h"
#include "core/LocalDates.h"
#include "modules/common/logic/DateStamp.h"
#include "store/queries/Sales.h"

#include <QAbstractTableModel>
#include <QFutureWatcher>
#include <QSet>
#include <QString>

#include <optional>
#include <string_view>
#include <vector>

namespace korivano {

// The texts that differ between the sale screens sharing the sales history.
struct SalesHistoryTexts {
    QString title;
    QString subtitle;
    QString searchPlaceholder; // empty: the history has no search field
    QString empty;
    QString noneTicked;
    QString deleteQuestion; // "{count}" stands for the number of ticked rows
    QString deleted;
    // The heading of the customer column, and what it shows for a sale stored without a customerName.
    QString customerHeading = QStringLiteral("Client");
    QString noCustomer = QStringLiteral("Client comptoir");
};

// What sets one screen's history apart from another's beyond its texts.
struct SalesHistoryOptions {
    QString category;           // when set, only the sales of this category
    bool invoiceColumn = false; // a "Facture" column before "Montant"
    bool trimmedSearch = true;  // false: the search text is taken as typed, blanks included
};

// The past sales of one transaction type, newest first (equal instants in key
// order), with a search and ticks. Until the first search it holds only the
// newest sales, a page more each time the view scrolls to the end, so that a
// history of years opens and follows a sale at once. A search reads every sale
// once into light rows, and from then on only the sales it does not know yet.
class SalesHistory : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Tick, Date, Client, Detail, Amount, ColumnCount };
    // The optional invoice column comes last in the model; the table shows it before the amount.
    static constexpr int Invoice = ColumnCount;

    SalesHistory(const AppContext& context, QString type, SalesHistoryTexts texts, QObject* parent = nullptr);
    SalesHistory(const AppContext& context, QString type, SalesHistoryTexts texts,
                 SalesHistoryOptions options, QObject* parent = nullptr);
    bool hasInvoiceColumn() const { return m_options.invoiceColumn; }

    const SalesHistoryTexts& texts() const { return m_texts; }

    void setSearch(const QString& text);
    // Starts reading every sale on another thread, through a read-only
    // connection of its own, so that the first search finds them read: the
    // history calls it when the search field takes the focus. A search typed
    // meanwhile filters the sales already on show, then every sale once read.
    // Nothing when every sale is read already or the database has no file.
    void prepareSearch();
    bool isPreparingSearch() const { return m_preparing != nullptr; }
    const QString& search() const { return m_search; }
    // No row to show (no sale yet, none matching the search, or a failed read).
    bool isEmpty() const { return m_visible.empty(); }
    // The last read of the sales failed: no row is shown rather than a part of them.
    bool readFailed() const { return m_readFailed; }
    qint64 idAt(int row) const;

    void toggleTick(qint64 id);
    bool isTicked(qint64 id) const { return m_ticked.contains(id); }
    int tickedCount() const { return static_cast<int>(m_ticked.size()); }
    const QSet<qint64>& tickedIds() const { return m_ticked; }
    // Once the ticked sales are deleted (the screen asks and deletes them).
    void clearTicks();
    const AppContext& context() const { return m_context; }

    int rowCount(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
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
        qint64 instant = 0; // ms since 1970
        DateStamp stamp;    // the stored date, for the order of the pages
        QString date;       // dd/MM/yyyy HH:mm, local time
        QString customer;
        QString description;
        QString invoice; // empty when the sale has no invoice number
        double amount = 0;
        bool unnamed = false; // no customerName stored: shown as the texts' noCustomer
        QString haystack;     // lower-cased "{description} {customerName} {amount} {date}"
    };
    // What a reading of the sales needs, copied so that it can run on another thread.
    struct RowQuery {
        std::string type;
        std::string category; // empty: every category
        bool invoiceColumn = false;
        QString noCustomer;
    };

private:
    void sync();
    void readFirstPages();
    void forgetRows();
    void readSales();
    bool appendNewer();
    void dropTicksOfRemovedSales();
    // Appends the sales in scope (keyed above `above` when given), in display
    // order; at most limit of them after skipping offset.
    void loadRows(std::optional<qint64> above, qint64 limit = -1, qint64 offset = 0);
    // Which sales the history lists.
    queries::SalesScope scope() const;
    QString query() const;
    void applyFilter();
    RowQuery rowQuery() const;
    struct PreparedRows;
    void takePreparedRows();
    void adoptPreparedRows();

    AppContext m_context;
    QString m_type;
    SalesHistoryTexts m_texts;
    SalesHistoryOptions m_options;
    std::vector<Row> m_rows;    // every sale of the type, in display order
    std::vector<int> m_visible; // indexes into m_rows matching the search
    QString m_search;
    QSet<qint64> m_ticked;
    LocalDateFormatter m_dates;
    bool m_haystacksReady = false;
    bool m_loaded = false;   // m_rows has every sale in scope (after the first search)
    bool m_moreRows = false; // before that: some sales are not read yet
    bool m_readFailed = false;
    QFutureWatcher<PreparedRows>* m_preparing = nullptr;
    std::optional<std::vector<Row>> m_prepared; // every sale, read ahead of the first search
    bool m_preparedStale = false;               // sales were stored or deleted since that reading began
};

} // namespace korivano
