/*
 * Keeps a vector of entries that mirrors the products table, plus an id-to-position index and a
 * barcode-key-to-position map that are rebuilt after each reload. The constructor watches the
 * products table, and every change runs reload. Reload re-parses only the records whose stored
 * text differs, keeps unchanged entries where they are, appends new ones, drops vanished ones, and
 * sorts by collator key only when the order may have changed. Search texts are built on the first
 * match and cached in each entry's mutable fields until that entry is replaced.
 */
#include "modules/shop/logic/ProductCatalog.h"

#include "core/Barcode.h"
#include "core/LocalDates.h"
#include "host/Clock.h"
#include "host/DiagnosticLog.h"
#include "modules/common/logic/SearchText.h"
#include "modules/shop/logic/ProductRules.h"
#include "store/Keys.h"
#include "store/ObservedQuery.h"
#include "store/Store.h"
#include "store/queries/Stock.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <iterator>
#include <unordered_map>

namespace korivano {

namespace {

// Built once on first use and shared by every catalogue, so sort keys made in different reloads
// all come from the same collator settings and compare consistently.
const QCollator& frenchCollator() {
    // French collation orders base letters, then accents, then case; it must stay case-sensitive.
    static const QCollator collator(QLocale(QLocale::French));
    return collator;
}

// Returns an empty string for empty text or for text that neither parseIsoUtcMs nor the fromIsoUtc
// fallback accepts, so the haystack just holds a blank in that slot.
QString localDay(const QString& iso, LocalDateFormatter& dates) {
    if (iso.isEmpty())
        return {};
    const std::string text = iso.toStdString();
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
    // Given the catalogue as its last argument, the query lives with it, and each change to the
    // products table calls reload().
    new ObservedQuery(
        m_context.store, {QLatin1String(table::kProducts)}, [this] { reload(); }, this);
}

ProductCatalog::~ProductCatalog() = default;

std::shared_ptr<ProductCatalog> ProductCatalog::forStore(const AppContext& context) {
    // Keyed by the store's address and holding a shared_ptr, so the catalogue outlives any screen
    // that releases it while its store stays open.
    static std::unordered_map<const Store*, std::shared_ptr<ProductCatalog>> catalogs;
    std::shared_ptr<ProductCatalog>& catalog = catalogs[&context.store];
    if (!catalog) {
        catalog = std::make_shared<ProductCatalog>(context);
        const Store* store = &context.store;
        // Erasing on the store's destruction frees the map's reference, so a later store created
        // at the same address gets a fresh catalogue instead of stale entries.
        QObject::connect(&context.store, &QObject::destroyed, [store] { catalogs.erase(store); });
    }
    return catalog;
}

void ProductCatalog::reload() {
    try {
        // Entries are compared in place with the stored text: after a sale only
        // the few products whose stock changed are parsed again, and they keep
        // their place when their name stayed the same.
        std::vector<char> seen(m_entries.size(), 0);
        std::vector<Entry> added;
        bool reorder = false;
        // While the scan runs, m_entries is never resized (new products wait in added), so the
        // positions in m_index stay valid for every record the callback sees.
        queries::productRecords(m_context.store, [&](qint64 id, std::string_view raw) {
            const int at = m_index.value(id, -1);
            if (at >= 0 && m_entries[static_cast<size_t>(at)].raw == raw) {
                seen[static_cast<size_t>(at)] = 1;
                return;
            }
            // Parsing does not throw here: a record that is not a JSON object is skipped, and an
            // existing entry for it stays unmarked in seen, so it is dropped below as if the
            // product were gone.
            const Json record = Json::parse(raw, nullptr, false);
            if (!record.is_object())
                return;
            Entry e;
            e.product = Product::fromJson(record);
            // The id comes from the record's key and overrides whatever fromJson read from the
            // text.
            e.product.id = id;
            e.detailUnit = textField(record, key::kDetailUnit).trimmed();
            e.wholesaleUnit = textField(record, key::kWholesaleUnit).trimmed();
            e.raw = std::string(raw);
            e.barcodeKeys = barcodeKeysOf(e.product.barcode).values();
            if (at >= 0) {
                Entry& old = m_entries[static_cast<size_t>(at)];
                // Example: a sale takes the stock from 10 to 9, so the raw text differs but the
                // name does not, and the old sort key is reused without a sort. Renaming the
                // product makes a new key and forces a sort.
                if (old.product.name == e.product.name) {
                    e.sortKey = old.sortKey; // a stock change: same name, same place
                } else {
                    e.sortKey =
                        std::make_shared<const QCollatorSortKey>(frenchCollator().sortKey(e.product.name));
                    reorder = true;
                }
                // Replacing in place gives the entry an unbuilt haystack (tilePart -1), so its
                // search text is rebuilt from the new fields on the next match.
                old = std::move(e);
                seen[static_cast<size_t>(at)] = 1;
            } else {
                e.sortKey =
                    std::make_shared<const QCollatorSortKey>(frenchCollator().sortKey(e.product.name));
                added.push_back(std::move(e));
            }
        });
        // A product gone or new changes the order too.
        if (!added.empty() || std::find(seen.begin(), seen.end(), 0) != seen.end()) {
            // The compaction moves kept entries forward in their relative order and then appends
            // new ones. Example: [A, B, C] with B gone and D new becomes [A, C, D] before the
            // sort.
            reorder = true;
            size_t kept = 0;
            for (size_t i = 0; i < m_entries.size(); ++i)
                if (seen[i])
                    m_entries[kept++] = std::move(m_entries[i]);
            m_entries.resize(kept);
            m_entries.reserve(kept + added.size());
            std::move(added.begin(), added.end(), std::back_inserter(m_entries));
        }
        if (reorder) {
            // Equal names keep key order.
            std::sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
                // std::sort is not stable, so this id comparison is what stops two equal names
                // from swapping places between reloads.
                const int c = a.sortKey->compare(*b.sortKey);
                return c != 0 ? c < 0 : a.id() < b.id();
            });
        }
    } catch (const StoreError& e) {
        // A store error is logged, not rethrown: the entries keep whatever state the scan reached,
        // and the rebuild below and changed() still run over them.
        diagnosticLog::write(QStringLiteral("Lecture des produits impossible : ") +
                             QString::fromUtf8(e.what()));
    }
    // Rebuilt from scratch, since any removal or sort shifts positions.
    m_index.clear();
    m_index.reserve(static_cast<qsizetype>(m_entries.size()));
    m_byBarcode.clear();
    m_totalMargin = 0;
    // Later entries overwrite earlier ones in m_byBarcode, so when two products share a barcode
    // key, a scan finds the one later in name order.
    for (int i = 0; i < static_cast<int>(m_entries.size()); ++i) {
        const Entry& e = m_entries[static_cast<size_t>(i)];
        m_index.insert(e.id(), i);
        // A margin can be negative when the price is below the purchase price or the stock is
        // below 0, and it lowers the total.
        m_totalMargin += stockMargin(e.product);
        // Filed under the GTIN it stands for: a UPC-A stored on 12 digits is
        // found when the scanner sends 13.
        for (const QString& k : e.barcodeKeys)
            m_byBarcode.insert(k, i);
    }
    // Emitted after every reload, even when no record changed.
    Q_EMIT changed();
}

// Tries the keys of code in the order barcodeKeysOf gives them and returns the first indexed one.
// The pointer aims into m_entries and stays valid only until the next reload moves or resizes
// them.
const ProductCatalog::Entry* ProductCatalog::findBarcode(const QString& code) const {
    for (const QString& k : barcodeKeysOf(code))
        if (const auto it = m_byBarcode.constFind(k); it != m_byBarcode.constEnd())
            return &m_entries[static_cast<size_t>(*it)];
    return nullptr;
}

const ProductCatalog::Entry* ProductCatalog::find(qint64 id) const {
    const auto it = m_index.constFind(id);
    return it == m_index.constEnd() ? nullptr : &m_entries[static_cast<size_t>(*it)];
}

void ProductCatalog::buildHaystack(const Entry& entry) const {
    const Product& p = entry.product;
    // Lower-cased in two parts: a few letters change length when lower-cased,
    // and the tiles must search exactly their own fields.
    const QString tiles = (p.name + QLatin1Char(' ') + p.category + QLatin1Char(' ') + plainDecimal(p.price) +
                           QLatin1Char(' ') + plainDecimal(p.purchasePrice))
                              .toLower();
    // The dates and the barcode are appended after the tile part, so a tile search never matches a
    // creation day or a barcode.
    entry.haystack = tiles + QLatin1Char(' ') + localDay(p.createdAt, m_dates) + QLatin1Char(' ') +
                     localDay(p.updatedAt, m_dates);
    // The inventory finds a product by its barcode too.
    if (!p.barcode.isEmpty())
        entry.haystack += QLatin1Char(' ') + p.barcode.toLower();
    // Set last because tilePart >= 0 is what both matchers take to mean the haystack is built.
    entry.tilePart = tiles.size();
}

bool ProductCatalog::matchesInventory(const Entry& entry, const QString& query) const {
    if (query.isEmpty())
        return true;
    if (entry.tilePart < 0)
        buildHaystack(entry);
    // contains() is case-sensitive, so the query must already be lower-cased, as searchQuery gives
    // it.
    return entry.haystack.contains(query);
}

bool ProductCatalog::matchesTiles(const Entry& entry, const QString& query) const {
    if (query.isEmpty())
        return true;
    if (entry.tilePart < 0)
        buildHaystack(entry);
    // Only the first tilePart characters are searched, so only name, category and the two prices
    // can match.
    return QStringView(entry.haystack).left(entry.tilePart).contains(query);
}

} // namespace korivano

// std::vector moves elements on reallocation only when the move constructor is noexcept; otherwise
// every growth would copy them.
static_assert(std::is_nothrow_move_constructible_v<korivano::ProductCatalog::Entry>,
              "reloads move the entries they keep");
