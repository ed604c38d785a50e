#include "store/Seed.h"

#include "host/Clock.h"
#include "store/Store.h"

namespace korivano {

void seedDefaults(Store& store, const QDateTime& startedAt, const QDateTime& now) {
    store.transaction([&] {
        if (store.count("settings") == 0) {
            store.add("settings", Json{{"id", 1},
                                       {"companyName", "Mon Cyber & Multiservice"},
                                       {"address", "Lot IV 123 Antananarivo"},
                                       {"phone", "+261 34 00 000 00"},
                                       {"email", "contact@example.com"},
                                       {"nif", ""},
                                       {"stat", ""},
                                       {"rcs", ""},
                                       {"logoBase64", ""},
                                       {"invoiceFormat", "A4"},
                                       {"invoiceFontFamily", "times"},
                                       {"invoiceFontSize", 11},
                                       {"invoiceTableRows", 10}});
        }
        if (store.count("serviceItems") == 0) {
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
            for (const auto& d : defaults)
                store.add("serviceItems", Json{{"id", d.id},
                                               {"name", d.name},
                                               {"price", d.price},
                                               {"isActive", true},
                                               {"createdAt", createdAt}});
        }
        if (store.count("cyberSettings") == 0) {
            store.add("cyberSettings", Json{{"id", 1},
                                            {"pricePerMinute", 100},
                                            {"minimumAmount", 0},
                                            {"updatedAt", toIsoUtc(now).toStdString()}});
        }
    });
}

} // namespace korivano
