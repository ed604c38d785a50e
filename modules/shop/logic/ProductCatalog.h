#pragma once

#include "core/AppContext.h"
#include "core/LocalDates.h"
#include "store/Records.h"

#include <QCollatorSortKey>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korivano {

// The shop's products as both tabs show them, following the store live: in
// French name order (base letters, then accents, then case), with the total
// margin of the inventory. A change to the table re-reads only the records
// whose text changed, so that a sale over thousands of products shows at once.
class ProductCatalog : public QObject {
    Q_OBJECT
public:
    struct Entry {
        Product product;         // with the readers' defaults
        QString detailUnit;      // as stored, trimmed: empty when missing
        QString wholesaleUnit;   // likewise
        std::string raw;         // the stored text, to tell a changed record
        QStringList barcodeKeys; // the GTINs its barcode stands for (core/Barcode.h)
        // Held by pointer: its own move may throw, which would make every reload copy the entries.
        std::shared_ptr<const QCollatorSortKey> sortKey;
        // Lower-cased "{name} {category} {price} {purchasePrice} {created} {updated}",
        // built at the first search; the tiles search its first tilePart characters.
        mutable QString haystack;
        mutable qsizetype tilePart = -1;

        qint64 id() const { return product.id.value_or(0); }
    };

    explicit ProductCatalog(const AppContext& context, QObject* parent = nullptr);
    ~ProductCatalog() override;
    // The one catalogue of a store, kept for as long as the store is open: the
    // shop screen opens again over the products already read, and a change
    // made meanwhile costs a read of the changed records only. It reads the
    // store alone, so any context over the same store may ask for it.
    static std::shared_ptr<ProductCatalog> forStore(const AppContext& context);

    const std::vector<Entry>& products() const { return m_entries; }
    const Entry* find(qint64 id) const;
    // The product whose barcode is exactly code (a scan), or null.
    const Entry* findBarcode(const QString& code) const;
    // The product's place in products(), -1 when there is none.
    int position(qint64 id) const { return m_index.value(id, -1); }
    // The sum of the margins of the stock of every product.
    double totalMargin() const { return m_totalMargin; }

    // A lower-cased, trimmed query (searchQuery) against a product's texts.
    bool matchesInventory(const Entry& entry, const QString& query) const;
    bool matchesTiles(const Entry& entry, const QString& query) const;

    void reload();

Q_SIGNALS:
    void changed();

private:
    void buildHaystack(const Entry& entry) const;

    AppContext m_context;
    std::vector<Entry> m_entries;
    QHash<qint64, int> m_index;
    QHash<QString, int> m_byBarcode;
    double m_totalMargin = 0;
    mutable LocalDateFormatter m_dates;
};

} // namespace korivano
