#include "modules/common/logic/SalesHistory.h"

#include "core/Format.h"
#include "core/LocalDates.h"
#include "host/Clock.h"
#include "host/DiagnosticLog.h"
#include "modules/common/logic/ScreenRead.h"
#include "modules/common/logic/SearchText.h"
#include "store/Keys.h"
#include "store/ObservedQuery.h"
#include "store/Store.h"
#include "store/queries/Connection.h"

#include <QTimeZone>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <map>
#include <unordered_set>

namespace korivano {

namespace {} // namespace

struct SalesHistory::PreparedRows {
    std::vector<Row> rows;
    std::string failure; // empty when every row was read
};

SalesHistory::SalesHistory(const AppContext& context, QString type, SalesHistoryTexts texts, QObject* parent)
    : SalesHistory(context, std::move(type), std::move(texts), SalesHistoryOptions{}, parent) {}

SalesHistory::SalesHistory(const AppContext& context, QString type, SalesHistoryTexts texts,
                           SalesHistoryOptions options, QObject* parent)
    : QAbstractTableModel(parent)
    , m_context(context)
    , m_type(std::move(type))
    , m_texts(std::move(texts))
    , m_options(std::move(options)) {
    new ObservedQuery(
        m_context.store, {QLatin1String(table::kTransactions)}, [this] { sync(); }, this);
}

namespace {

using Row = SalesHistory::Row;

Row makeRow(qint64 id, const queries::Cell& stored, const QString& customer, const QString& description,
            double amount, LocalDateFormatter& dates, const QString& noCustomer) {
    Row row;
    row.id = id;
    row.stamp = DateStamp::fromCell(stored);
    const std::string_view date = row.stamp.text;
    std::optional<qint64> instant = parseIsoUtcMs(date);
    if (!instant && !date.empty()) {
        // Not in the stored form: let QDateTime try its other readings.
        const QDateTime parsed =
            fromIsoUtc(QString::fromUtf8(date.data(), static_cast<qsizetype>(date.size())));
        if (parsed.isValid())
            instant = parsed.toMSecsSinceEpoch();
    }
    row.instant = instant.value_or(0);
    row.date = instant ? dates.dateTime(*instant) : QString();
    row.unnamed = customer.isEmpty();
    row.customer = row.unnamed ? noCustomer : customer;
    row.description = description;
    row.amount = amount;
    return row;
}

void buildHaystack(Row& row) {
    const QString amountText = plainDecimal(row.amount);
    const QString customer = row.unnamed ? QString() : row.customer;
    QString text;
    text.reserve(row.description.size() + customer.size() + amountText.size() + row.date.size() + 3);
    text.append(row.description)
        .append(QLatin1Char(' '))
        .append(customer)
        .append(QLatin1Char(' '))
        .append(amountText)
        .append(QLatin1Char(' '))
        .append(row.date);
    row.haystack = std::move(text).toLower();
}

using RowQuery = SalesHistory::RowQuery;

queries::SalesScope scopeOf(const RowQuery& q) {
    return queries::SalesScope{q.type, q.category};
}

// Appends the sales in scope (keyed above `above` when given), in display
// order; at most limit of them after skipping offset. connection: the
// store, or a connection of its own.
template <typename Connection>
void appendRows(Connection& connection, const RowQuery& q, std::optional<qint64> above, qint64 limit,
                qint64 offset, LocalDateFormatter& dates, bool haystacks, std::vector<Row>& out) {
    // Most sales name one of a few customers: share one copy of each name.
    std::map<std::string, QString, std::less<>> names;
    queries::salesPage(connection, scopeOf(q), above, limit, offset, [&](const queries::SaleCells& sale) {
        double amount = 0;
        if (sale.amount.isNumber())
            amount = sale.amount.number;
        else if (sale.amount.kind == queries::Cell::Kind::Text)
            amount = numberOrZero(Json{{"a", sale.amount.text}}, "a");
        auto name = names.end();
        if (sale.customerName.isNumber()) { // rare: named by its number written out
            const QString text = queries::bytesOf(sale.customerName);
            name = names.try_emplace(text.toStdString(), text).first;
        } else if (name = names.find(sale.customerName.text); name == names.end()) {
            name =
                names.emplace(std::string(sale.customerName.text), queries::bytesOf(sale.customerName)).first;
        }
        out.push_back(makeRow(sale.id, sale.date, name->second, queries::bytesOf(sale.description), amount,
                              dates, q.noCustomer));
        if (q.invoiceColumn && sale.invoiceNumber.kind == queries::Cell::Kind::Text)
            out.back().invoice = queries::textOf(sale.invoiceNumber);
        if (haystacks)
            buildHaystack(out.back());
    });
}

} // namespace

SalesHistory::RowQuery SalesHistory::rowQuery() const {
    return RowQuery{m_type.toStdString(), m_options.category.toStdString(), m_options.invoiceColumn,
                    m_texts.noCustomer};
}

queries::SalesScope SalesHistory::scope() const {
    return scopeOf(rowQuery());
}

QString SalesHistory::query() const {
    return m_options.trimmedSearch ? searchQuery(m_search) : m_search.toLower();
}

void SalesHistory::loadRows(std::optional<qint64> above, qint64 limit, qint64 offset) {
    appendRows(m_context.store, rowQuery(), above, limit, offset, m_dates, m_haystacksReady, m_rows);
}

namespace {
constexpr qint64 kPageRows = 200;

// The order of "ORDER BY date DESC, id".
bool newerFirst(const SalesHistory::Row& a, const SalesHistory::Row& b) {
    return newerStampFirst(a.stamp, a.id, b.stamp, b.id);
}
} // namespace

bool SalesHistory::appendNewer() {
    // The common case after a sale: every known row is still there and the new
    // ones carry higher keys. Then only they are read and put in their place.
    qint64 highest = 0;
    for (const Row& r : m_rows)
        highest = std::max(highest, r.id);
    if (queries::salesCountUpTo(m_context.store, scope(), highest) != static_cast<qint64>(m_rows.size()))
        return false;
    const size_t before = m_rows.size();
    loadRows(highest);
    std::vector<Row> fresh(std::make_move_iterator(m_rows.begin() + static_cast<std::ptrdiff_t>(before)),
                           std::make_move_iterator(m_rows.end()));
    m_rows.resize(before);
    for (Row& row : fresh)
        m_rows.insert(std::upper_bound(m_rows.begin(), m_rows.end(), row, newerFirst), std::move(row));
    return true;
}

void SalesHistory::sync() {
    if (m_preparing || m_prepared)
        m_preparedStale = true; // caught up when the rows read ahead are taken
    m_readFailed = !readForScreen(QStringLiteral("Lecture de l’historique impossible"), [this] {
        if (m_loaded)
            readSales();
        else
            readFirstPages();
    });
    if (m_readFailed)
        forgetRows();
    applyFilter();
    Q_EMIT ticksChanged();
}

void SalesHistory::forgetRows() {
    // Nothing of a failed read is shown, and no tick stays on a row out of sight.
    m_rows.clear();
    m_prepared.reset();
    m_ticked.clear();
    m_loaded = false;
    m_moreRows = false;
}

void SalesHistory::readFirstPages() {
    // As many rows as were on show, so that the view keeps its place after a
    // sale; once the view reached the end, the new sales come on top of them.
    const qint64 shown = static_cast<qint64>(m_rows.size());
    const qint64 wanted = m_moreRows || shown == 0 ? std::max(shown, kPageRows) : shown + kPageRows;
    m_rows.clear();
    loadRows(std::nullopt, wanted + 1);
    m_moreRows = static_cast<qint64>(m_rows.size()) > wanted;
    if (m_moreRows)
        m_rows.pop_back();
    dropTicksOfRemovedSales();
}

void SalesHistory::dropTicksOfRemovedSales() {
    if (m_ticked.isEmpty())
        return;
    const std::vector<qint64> ticked(m_ticked.cbegin(), m_ticked.cend());
    QSet<qint64> present;
    queries::saleKeysAmong(m_context.store, scope(), ticked, [&present](qint64 id) { present.insert(id); });
    m_ticked.intersect(present);
}

bool SalesHistory::canFetchMore(const QModelIndex& parent) const {
    // While a search waits for every sale, the rows on show are filtered: no page joins them unfiltered.
    return !parent.isValid() && m_moreRows && !m_loaded && query().isEmpty();
}

void SalesHistory::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent))
        return;
    const size_t before = m_rows.size();
    const bool read = readForScreen(QStringLiteral("Lecture de l’historique impossible"), [&] {
        loadRows(std::nullopt, kPageRows + 1, static_cast<qint64>(before));
    });
    if (!read) {
        beginResetModel();
        m_readFailed = true;
        forgetRows();
        m_visible.clear();
        endResetModel();
        Q_EMIT ticksChanged();
        return;
    }
    m_moreRows = m_rows.size() > before + kPageRows;
    if (m_moreRows)
        m_rows.pop_back();
    if (m_rows.size() == before)
        return;
    // Before the first search every row is on show, in order.
    beginInsertRows({}, static_cast<int>(m_visible.size()), static_cast<int>(m_rows.size()) - 1);
    for (size_t i = before; i < m_rows.size(); ++i)
        m_visible.push_back(static_cast<int>(i));
    endInsertRows();
}

void SalesHistory::readSales() {
    if (m_loaded && appendNewer())
        return;
    // Which sales exist now; only those not known yet are read in full.
    std::unordered_set<qint64> present;
    queries::saleKeys(m_context.store, scope(), [&present](qint64 id) { present.insert(id); });

    std::unordered_set<qint64> known;
    qint64 highest = 0;
    std::vector<Row> kept;
    kept.reserve(m_rows.size());
    for (Row& r : m_rows) {
        if (present.count(r.id)) {
            known.insert(r.id);
            highest = std::max(highest, r.id);
            kept.push_back(std::move(r));
        }
    }
    bool onlyNewer = true;
    for (qint64 id : present)
        if (!known.count(id) && id <= highest)
            onlyNewer = false;

    m_rows = std::move(kept);
    m_moreRows = false;
    if (!onlyNewer) {
        m_rows.clear(); // a restore or an import: read everything again
        m_rows.reserve(present.size());
        loadRows(std::nullopt);
    } else if (present.size() > known.size()) {
        loadRows(highest);
    }
    std::stable_sort(m_rows.begin(), m_rows.end(), newerFirst);
    m_loaded = true;
    // Ticks refer to records; those deleted elsewhere are dropped.
    for (auto it = m_ticked.begin(); it != m_ticked.end();)
        it = present.count(*it) ? std::next(it) : m_ticked.erase(it);
}

void SalesHistory::prepareSearch() {
    if (m_loaded || m_preparing || m_prepared || m_readFailed)
        return;
    const std::optional<queries::ConnectionSource> source = queries::secondConnection(m_context.store);
    if (!source)
        return;
    m_preparedStale = false;
    m_preparing = new QFutureWatcher<PreparedRows>(this);
    connect(m_preparing, &QFutureWatcherBase::finished, this, &SalesHistory::takePreparedRows);
    m_preparing->setFuture(QtConcurrent::run([source = *source, query = rowQuery()] {
        PreparedRows prepared;
        try {
            // Its own connection and its own formatter: nothing is shared with the interface's thread.
            queries::Connection connection(source);
            LocalDateFormatter dates;
            appendRows(connection, query, std::nullopt, -1, 0, dates, true, prepared.rows);
        } catch (const std::exception& e) {
            prepared.rows.clear();
            prepared.failure = e.what();
            if (prepared.failure.empty())
                prepared.failure = "unknown failure";
        }
        return prepared;
    }));
}

void SalesHistory::takePreparedRows() {
    QFutureWatcher<PreparedRows>* watcher = std::exchange(m_preparing, nullptr);
    watcher->deleteLater();
    PreparedRows prepared = watcher->result();
    if (m_loaded || m_readFailed)
        return; // read on this thread meanwhile
    if (!prepared.failure.empty()) {
        // The first search reads them on this thread, as without the reading ahead.
        diagnosticLog::write(QStringLiteral("Lecture anticipée de l’historique impossible : ") +
                             QString::fromStdString(prepared.failure));
        if (!query().isEmpty())
            applyFilter();
        return;
    }
    m_prepared = std::move(prepared.rows);
    if (!query().isEmpty())
        applyFilter();
}

void SalesHistory::adoptPreparedRows() {
    // Read a moment ago on the other connection: the sales stored or deleted
    // since then are caught up here, by the same reading as after a sale.
    m_rows = std::move(*m_prepared);
    m_prepared.reset();
    m_haystacksReady = true;
    m_loaded = true;
    m_moreRows = false;
    if (!std::exchange(m_preparedStale, false))
        return;
    m_readFailed =
        !readForScreen(QStringLiteral("Lecture de l’historique impossible"), [this] { readSales(); });
    if (m_readFailed)
        forgetRows();
}

void SalesHistory::applyFilter() {
    const QString query = this->query();
    bool partial = false;
    if (!query.isEmpty() && !m_loaded && !m_readFailed) {
        if (m_prepared) {
            adoptPreparedRows();
        } else if (m_preparing) {
            partial = true; // the sales on show now; every sale once read
        } else {
            // The first search reads every sale; the pages read so far go with it.
            m_rows.clear();
            m_readFailed =
                !readForScreen(QStringLiteral("Lecture de l’historique impossible"), [this] { readSales(); });
            if (m_readFailed)
                forgetRows();
        }
    }
    beginResetModel();
    m_visible.clear();
    if (!query.isEmpty() && !m_haystacksReady && m_loaded) {
        // Built at the first search rather than at opening: most visits never search.
        for (Row& row : m_rows)
            buildHaystack(row);
        m_haystacksReady = true;
    }
    if (partial)
        for (Row& row : m_rows)
            if (row.haystack.isEmpty())
                buildHaystack(row);
    for (int i = 0; i < static_cast<int>(m_rows.size()); ++i)
        if (query.isEmpty() || m_rows[static_cast<size_t>(i)].haystack.contains(query))
            m_visible.push_back(i);
    endResetModel();
}

void SalesHistory::setSearch(const QString& text) {
    if (text == m_search)
        return;
    m_search = text;
    applyFilter();
}

qint64 SalesHistory::idAt(int row) const {
    if (row < 0 || row >= static_cast<int>(m_visible.size()))
        return 0;
    return m_rows[static_cast<size_t>(m_visible[static_cast<size_t>(row)])].id;
}

void SalesHistory::toggleTick(qint64 id) {
    if (!m_ticked.remove(id))
        m_ticked.insert(id);
    for (int row = 0; row < rowCount(); ++row)
        if (idAt(row) == id)
            Q_EMIT dataChanged(index(row, Tick), index(row, Tick), {Qt::CheckStateRole});
    Q_EMIT ticksChanged();
}

void SalesHistory::clearTicks() {
    m_ticked.clear();
    Q_EMIT ticksChanged();
}

int SalesHistory::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_visible.size());
}

int SalesHistory::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount + (m_options.invoiceColumn ? 1 : 0);
}

QVariant SalesHistory::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row& row = m_rows[static_cast<size_t>(m_visible[static_cast<size_t>(index.row())])];
    if (role == Qt::CheckStateRole && index.column() == Tick)
        return m_ticked.contains(row.id) ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::TextAlignmentRole && index.column() == Amount)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case Date:
        return row.date;
    case Client:
        return row.customer;
    case Detail:
        return row.description;
    case Amount:
        return formatMoney(row.amount);
    case Invoice:
        return row.invoice.isEmpty() ? QStringLiteral("-") : row.invoice;
    default:
        return {};
    }
}

QVariant SalesHistory::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Tick:
        return QStringLiteral("✓");
    case Date:
        return QStringLiteral("Date");
    case Client:
        return m_texts.customerHeading;
    case Detail:
        return QStringLiteral("Détail");
    case Amount:
        return QStringLiteral("Montant");
    case Invoice:
        return QStringLiteral("Facture");
    default:
        return QString();
    }
}

Qt::ItemFlags SalesHistory::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == Tick)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool SalesHistory::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || index.column() != Tick)
        return false;
    const qint64 id = idAt(index.row());
    const bool wanted = value.toInt() == Qt::Checked;
    if (wanted != m_ticked.contains(id))
        toggleTick(id);
    return true;
}

} // namespace korivano
