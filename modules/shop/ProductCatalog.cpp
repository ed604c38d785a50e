/*
 * Keeps an in-memory, name-sorted list of the stored products and re-reads it each time the
 * products table is reported changed. A reload re-parses only the rows whose stored text differs,
 * and reuses collation sort keys when a name is unchanged. It also keeps the list order when no
 * name changed and no product came or went. After each reload it rebuilds an id-to-position index
 * and the total stock margin, then emits changed(). Search text for each entry is built lazily on
 * its first match and cached on the entry.
 */
#include "modules/shop/ProductCatalog.h"

#include "core/LocalDates.h"
#include "host/Clock.h"
#include "host/DiagnosticLog.h"
#include "modules/common/SearchText.h"
#include "modules/shop/ProductRules.h"
#include "store/ObservedQuery.h"
#include "store/Store.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace korivano {

namespace {

// One collator is shared by every call. Its sort keys are computed once per name and shared
// between entries, so an entry kept with the same name reuses the key.
const QCollator& frenchCollator() {
    // French collation orders base letters, then accents, then case; it must stay case-sensitive.
    static const QCollator collator(QLocale(QLocale::French));
    return collator;
}

// Turns a stored ISO timestamp into the local day text. An empty or unparseable timestamp gives an
// empty string, which still leaves its separating space in the haystack.
QString localDay(const QString& iso, LocalDateFormatter& dates) {
    if (iso.isEmpty())
        return {};
    const std::string text = iso.toStdString();
    // The direct parser is tried first; QDateTime parsing is only the fallback for text it
    // rejects.
    std::optional<qint64> ms = parseIsoUtcMs(text);
    if (!ms) {
        const QDateTime parsed = fromIsoUtc(iso);
        if (!parsed.isValid())
            return {};
        ms = parsed.toMSecsSinceEpoch();
    }
    return dates.dateTime(*ms).left(10); // dd/MM/yyyy
}

} // namespace

ProductCatalog::ProductCatalog(const AppContext& context, QObject* parent)
    : QObject(parent)
    , m_context(context) {
    new ObservedQuery(
        m_context.store, {QStringLiteral("products")}, [this] { reload(); }, this);
}

ProductCatalog::~ProductCatalog() = default;

// Entries are moved out of m_entries into a map by id, and m_entries is refilled from them at the
// end. A row whose data text equals the cached raw text keeps its old entry untouched.
void ProductCatalog::reload() {
    try {
        std::unordered_map<qint64, Entry> known;
        known.reserve(m_entries.size());
        std::vector<qint64> order; // the current name order, kept when no name changes
        order.reserve(m_entries.size());
        for (Entry& e : m_entries) {
            order.push_back(e.id());
            known.emplace(e.id(), std::move(e));
        }
        std::unordered_map<qint64, Entry> changed;
        std::unordered_set<qint64> seen;
        bool reorder = false;
        size_t kept = 0;
        SqliteStatement st = m_context.store.db().prepare("SELECT id, data FROM products");
        while (st.step()) {
            const qint64 id = st.columnInt(0);
            const std::string_view raw = st.columnText(1);
            seen.insert(id);
            auto it = known.find(id);
            // Example: three cached products; one row's stock changes, one is deleted. The
            // unchanged row counts as kept, and the stock-changed row counts as kept too because
            // its name is the same, so kept is 2. kept (2) is then less than order.size() (3), so
            // the list is re-sorted.
            if (it != known.end() && it->second.raw == raw) {
                ++kept;
                continue;
            }
            // Parsing does not throw here; a row that is not a JSON object is skipped. In the
            // re-sort branch, such a row's previous entry survives because it is seen and not
            // changed.
            const Json record = Json::parse(raw, nullptr, false);
            if (!record.is_object())
                continue;
            Entry e;
            e.product = Product::fromJson(record);
            e.product.id = id;
            e.detailUnit = textField(record, "detailUnit").trimmed();
            e.wholesaleUnit = textField(record, "wholesaleUnit").trimmed();
            e.raw = std::string(raw);
            if (it != known.end() && it->second.product.name == e.product.name) {
                e.sortKey = it->second.sortKey; // a stock change: same name, same place
                ++kept;
            } else {
                e.sortKey =
                    std::make_shared<const QCollatorSortKey>(frenchCollator().sortKey(e.product.name));
                reorder = true;
            }
            changed.insert_or_assign(id, std::move(e));
        }
        // A product gone or new changes the order too.
        reorder = reorder || kept != order.size();
        std::vector<Entry> fresh;
        fresh.reserve(known.size() + changed.size());
        if (!reorder) {
            for (qint64 id : order) {
                auto c = changed.find(id);
                // Every id in order is either in changed or still in known, since kept equals
                // order.size() and each kept row is a cached id.
                fresh.push_back(std::move(c != changed.end() ? c->second : known.at(id)));
            }
        } else {
            // The products still stored: unchanged ones as they were, the others as re-read.
            for (auto& [id, e] : known)
                if (seen.count(id) && !changed.count(id))
                    fresh.push_back(std::move(e));
            for (auto& [id, e] : changed)
                fresh.push_back(std::move(e));
            // Equal names keep key order.
            std::sort(fresh.begin(), fresh.end(), [](const Entry& a, const Entry& b) {
                const int c = a.sortKey->compare(*b.sortKey);
                return c != 0 ? c < 0 : a.id() < b.id();
            });
        }
        m_entries = std::move(fresh);
    } catch (const StoreError& e) {
        diagnosticLog::write(QStringLiteral("Lecture des produits impossible : ") +
                             QString::fromUtf8(e.what()));
    }
    // The index and margin total are rebuilt even when the read failed, from whatever m_entries
    // then holds.
    m_index.clear();
    m_index.reserve(static_cast<qsizetype>(m_entries.size()));
    m_totalMargin = 0;
    for (int i = 0; i < static_cast<int>(m_entries.size()); ++i) {
        const Entry& e = m_entries[static_cast<size_t>(i)];
        m_index.insert(e.id(), i);
        m_totalMargin += stockMargin(e.product);
    }
    Q_EMIT changed();
}

// The pointer addresses m_entries and is only valid until the next reload replaces the vector.
const ProductCatalog::Entry* ProductCatalog::find(qint64 id) const {
    const auto it = m_index.constFind(id);
    return it == m_index.constEnd() ? nullptr : &m_entries[static_cast<size_t>(*it)];
}

// Runs from const matchers, so it writes to the entry's cached fields. tilePart records where the
// tile fields end within the haystack.
void ProductCatalog::buildHaystack(const Entry& entry) const {
    const Product& p = entry.product;
    // Lower-cased in two parts: a few letters change length when lower-cased,
    // and the tiles must search exactly their own fields.
    const QString tiles = (p.name + QLatin1Char(' ') + p.category + QLatin1Char(' ') + plainDecimal(p.price) +
                           QLatin1Char(' ') + plainDecimal(p.purchasePrice))
                              .toLower();
    entry.haystack = tiles + QLatin1Char(' ') + localDay(p.createdAt, m_dates) + QLatin1Char(' ') +
                     localDay(p.updatedAt, m_dates);
    entry.tilePart = tiles.size();
}

bool ProductCatalog::matchesInventory(const Entry& entry, const QString& query) const {
    if (query.isEmpty())
        return true;
    // A negative tilePart marks a haystack not yet built. Entries re-read by reload start without
    // one.
    if (entry.tilePart < 0)
        buildHaystack(entry);
    // The haystack is lower-cased and contains() is case-sensitive here, so a query with capital
    // letters cannot match letters of the fields. An empty query matches every entry.
    return entry.haystack.contains(query);
}

bool ProductCatalog::matchesTiles(const Entry& entry, const QString& query) const {
    if (query.isEmpty())
        return true;
    if (entry.tilePart < 0)
        buildHaystack(entry);
    // Only the first tilePart characters are searched, so the date text never matches a tile
    // search.
    return QStringView(entry.haystack).left(entry.tilePart).contains(query);
}

} // namespace korivano

static_assert(std::is_nothrow_move_constructible_v<korivano::ProductCatalog::Entry>,
              "reloads move the entries they keep");
