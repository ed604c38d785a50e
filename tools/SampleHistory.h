#pragma once

// A history of sales and expenses shaped like the modules' own, for the
// developer tools and the benchmarks that need a large database.

#include "host/Clock.h"
#include "store/Records.h"
#include "store/Store.h"

#include <QTimeZone>

#include <iterator>
#include <vector>

namespace korivano::sample {

// `transactions` sales, one every `secondsApart` from `start`, a long description
// on every tenth, a counter sale ("Client comptoir") on every fifth and named
// customers, some of them long, on the others; one expense per twenty sales.
inline void fillHistory(Store& store, int transactions, const QDateTime& start, qint64 secondsApart) {
    const QString types[] = {QStringLiteral("service"), QStringLiteral("boutique"),
                             QStringLiteral("videoclub"), QStringLiteral("cyber")};
    // Names as the customer panel records them: a person, or "{company} - {name}".
    const QString customers[] = {QStringLiteral("Raharimanana"),
                                 QStringLiteral("Rakotomalala Jean-Baptiste"),
                                 QStringLiteral("Boulangerie d’Antsirabe - Hélène Rasoanaivo"),
                                 QStringLiteral("Ravelojaona Fanja"),
                                 QStringLiteral("Société Fitiavana Import-Export - Andrianarivelo Tahiry"),
                                 QStringLiteral("Rabe"),
                                 QStringLiteral("École Privée Les Lauriers - Razafindrakoto Mamy")};
    std::vector<Record> records;
    records.reserve(static_cast<size_t>(transactions));
    for (int i = 0; i < transactions; ++i) {
        Transaction t;
        t.type = types[i % 4];
        t.category = t.type;
        t.description = i % 10 == 0
                            ? QStringLiteral("Services Multiservice : 2x Photocopie A4, 1x Reliure spirale, "
                                             "3x Impression couleur A4 recto verso")
                            : QStringLiteral("Fournitures de bureau : 2 Pièce x Stylo bleu n° %1").arg(i);
        t.amount = 500 + (i * 37) % 25000;
        t.date = toIsoUtc(start.addSecs(i * secondsApart));
        t.customerName = i % 5 == 0 ? QStringLiteral("Client comptoir") : customers[i % std::size(customers)];
        records.push_back(t.toJson());
    }
    std::vector<Record> expenses;
    for (int i = 0; i < transactions / 20; ++i) {
        Expense e;
        e.category = i % 2 ? QStringLiteral("Loyer") : QStringLiteral("Électricité");
        e.description = QStringLiteral("Facture du mois %1").arg(i % 12 + 1);
        e.amount = 20000 + i % 50000;
        e.date = toIsoUtc(QDateTime(start.date().addDays(i), QTime(0, 0), QTimeZone::utc()));
        expenses.push_back(e.toJson());
    }
    store.transaction([&] {
        store.addMany("transactions", std::move(records));
        store.addMany("expenses", std::move(expenses));
    });
}

} // namespace korivano::sample
