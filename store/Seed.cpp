/*
 * Fills an empty database with its starting records: one settings record, the default service
 * items and the cyber pricing record. Each table is checked on its own with count, so a table that
 * already holds records is left as it is while an empty one beside it is still filled. All three
 * checks and their adds run inside one store transaction, so a failing add rolls back whatever the
 * others had already written.
 */
#include "store/Seed.h"

#include "host/Clock.h"
#include "store/Keys.h"
#include "store/Store.h"

namespace korivano {

void seedDefaults(Store& store, const QDateTime& startedAt, const QDateTime& now) {
    store.transaction([&] {
        if (store.count(table::kSettings) == 0) {
            // The id 1 is given in the record, so Store::add uses it instead of asking the backend
            // for the next number; the identifier fields start as empty texts.
            store.add(table::kSettings, Json{{key::kId, 1},
                                             {key::kCompanyName, "Mon Cyber & Multiservice"},
                                             {key::kAddress, "Lot IV 123 Antananarivo"},
                                             {key::kPhone, "+261 34 00 000 00"},
                                             {key::kEmail, "contact@example.com"},
                                             {key::kNif, ""},
                                             {key::kStat, ""},
                                             {key::kRcs, ""},
                                             {key::kLogoBase64, ""},
                                             {key::kInvoiceFormat, "A4"},
                                             {key::kInvoiceFontFamily, "times"},
                                             {key::kInvoiceFontSize, 11},
                                             {key::kInvoiceTableRows, 10}});
        }
        if (store.count(table::kServiceItems) == 0) {
            // Computed once, so every item carries the same createdAt text: the moment the
            // application started, not the moment of seeding.
            const std::string createdAt = toIsoUtc(startedAt).toStdString();
            const struct {
                const char* id;
                const char* name;
                int price;
            } defaults[] = {
                {"photo-nb", "Photocopie N/B", 100}, {"photo-c", "Photocopie Couleur", 500},
                {"imp-nb", "Impression N/B", 200},   {"imp-c", "Impression Couleur", 500},
                {"saisie", "Saisie (Page)", 1000},   {"reliure", "Reliure", 2000},
                {"plastif", "Plastification", 1500},
            };
            // serviceItems has a text key, so each item must bring its own id; Store::add throws
            // for this table when the id is missing.
            for (const auto& d : defaults)
                store.add(table::kServiceItems, Json{{key::kId, d.id},
                                                     {key::kName, d.name},
                                                     {key::kPrice, d.price},
                                                     {key::kIsActive, true},
                                                     {key::kCreatedAt, createdAt}});
        }
        if (store.count(table::kCyberSettings) == 0) {
            // Stamped with now rather than startedAt, unlike the service items above.
            store.add(table::kCyberSettings, Json{{key::kId, 1},
                                                  {key::kPricePerMinute, 100},
                                                  {key::kMinimumAmount, 0},
                                                  {key::kUpdatedAt, toIsoUtc(now).toStdString()}});
        }
    });
}

} // namespace korivano
