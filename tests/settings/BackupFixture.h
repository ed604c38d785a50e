/*
 * Helpers for the backup tests: one fills a fixture's store with records shaped like the ones the
 * modules write, and one renders a store's whole state as text. A single string comparison then
 * tells whether two stores, or one store before and after a restore, hold the same rows.
 * fillEveryTable writes through the Store's own update, add and remove calls, so keys and key
 * counters move as they do in normal use. snapshot reads the stored text straight from SQLite in
 * key order. It also reads the index definitions and, optionally, the key counters. A test usually
 * fills a fixture, takes a snapshot, tries a restore and compares snapshots.
 */
#pragma once

#include "host/Clock.h"
#include "settings/Backup.h"
#include "store/Store.h"
#include "support/ScreenFixture.h"

#include <QString>

namespace korivano::test {

// Every table filled the way the modules write them: accents, a logo and a
// poster, amounts and quantities with decimals, a gap in the keys.
inline void fillEveryTable(ScreenFixture& f) {
    // All records share one timestamp, taken from the fixture's clock, so two fixtures filled the
    // same way give the same backup text.
    Store& s = *f.store;
    const std::string now = toIsoUtc(f.clock.now()).toStdString();
    // Updates the settings record with key 1 instead of adding one. The logo is a data URL, so the
    // backup has to carry a long base64 text intact.
    s.update("settings", 1,
             Json{{"companyName", "Société Énergie & Cie"},
                  {"logoBase64",
                   "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8/"
                   "5+hHgAHggJ/PchI7wAAAABJRU5ErkJggg=="},
                  {"invoiceFormat", "THERMAL_58"}});
    // Curly apostrophe, guillemets and a leading plus sign test text that is neither plain ASCII
    // nor plain letters.
    s.add("customers", Json{{"name", "Hélène Rasoanaivo"},
                            {"companyName", "Boulangerie d’Antsirabe"},
                            {"address", "Lot II J 45 « Bis »"},
                            {"phone", "+261 34 12 345 67"},
                            {"createdAt", now}});
    // Empty text members must come back as empty strings, not disappear or become null.
    s.add("customers",
          Json{{"name", "Rakoto"}, {"companyName", ""}, {"address", ""}, {"phone", ""}, {"createdAt", now}});
    // A fractional purchase price beside whole prices, and a wholesale unit with its own price,
    // checks that both number kinds survive.
    s.add("products", Json{{"name", "Cahier 100 pages"},
                           {"category", "Fourniture"},
                           {"purchasePrice", 350.5},
                           {"price", 500},
                           {"stock", 40},
                           {"detailUnit", "Pièce"},
                           {"wholesaleUnit", "Paquet"},
                           {"unitsPerWholesale", 12},
                           {"wholesalePrice", 5400},
                           {"createdAt", now},
                           {"updatedAt", now}});
    // A boolean and a second data URL, this time in a different image type, inside a media record.
    s.add("medias", Json{{"title", "Le Roi Lion"},
                         {"category", "Dessin Animé"},
                         {"language", "Français"},
                         {"rentalPrice", 500},
                         {"salePrice", 1000},
                         {"isAvailable", true},
                         {"posterBase64", "data:image/jpeg;base64,/9j/4AAQSkZJRgABAQ=="}});
    s.add("mediaPacks", Json{{"name", "Pack été"},
                             {"filmCount", 5},
                             {"genre", "Drame"},
                             {"otherGenres", ""},
                             {"price", 5000},
                             {"createdAt", now}});
    // The rental points at key 1 in medias and in customers, the first records added above in
    // those tables.
    s.add("rentals", Json{{"mediaId", 1},
                          {"customerId", 1},
                          {"customerName", "Boulangerie d’Antsirabe - Hélène"},
                          {"customerPhone", ""},
                          {"deliveryAddress", "Tana"},
                          {"rentDate", now},
                          {"expectedReturnDate", now},
                          {"status", "active"}});
    // Five transactions whose amounts are tenths added in binary, which are not exact, so the
    // writer must give the shortest text that reads back to the same double. Each description
    // needs escapes for a quote and a newline, and each line has a fractional quantity.
    for (int i = 0; i < 5; ++i)
        s.add(
            "transactions",
            Json{{"type", "service"},
                 {"description", "Services Multiservice : 2.5x Saisie \"urgente\"\nligne 2"},
                 {"amount", 1234.5 + i * 0.1},
                 {"date", now},
                 {"customerId", 1},
                 {"customerName", "Hélène"},
                 {"category", "Multiservice"},
                 {"invoiceNumber", "MS-20240501-083015"},
                 {"lines",
                  Json::array({Json{{"label", "Saisie (Page)"}, {"quantity", 2.5}, {"unitPrice", 493.8}}})}});
    // Transactions keep keys 1, 2, 4 and 5, while the key counter stays at 5; restores must keep
    // that counter, so the next key after one is 6.
    s.remove("transactions", 3); // a gap in the keys
    // The expense date is a fixed text rather than the clock's time, and its amount is a whole
    // number in the thousands.
    s.add("expenses", Json{{"category", "Électricité"},
                           {"description", "Jirama"},
                           {"amount", 45000},
                           {"date", "2024-05-01T00:00:00.000Z"}});
    // A stopped machine: an empty start time and zero elapsed seconds.
    s.add("cyberMachines", Json{{"pcNumber", "PC 1"},
                                {"isRunning", false},
                                {"startedAt", ""},
                                {"elapsedSeconds", 0},
                                {"createdAt", now},
                                {"updatedAt", now}});
}

// Every row of every table and the key counters, to tell that nothing changed.
inline QString snapshot(Store& store, bool withKeyCounters = true) {
    QString out;
    // Tables come in backup::kTables order and rows in key order. Each row gives one line of the
    // form id=data, where data is the stored text. The comparison therefore sees member order and
    // number spelling, not just values.
    for (std::string_view table : backup::kTables) {
        SqliteStatement st =
            store.db().prepare("SELECT id, data FROM \"" + std::string(table) + "\" ORDER BY id");
        // The table name goes in even when the table is empty, so a row moved from one table to
        // another still shows as a difference.
        out += QString::fromUtf8(table.data(), static_cast<qsizetype>(table.size())) + QLatin1Char('\n');
        while (st.step())
            out += QString::fromUtf8(st.columnText(0)) + QLatin1Char('=') +
                   QString::fromUtf8(st.columnText(1)) + QLatin1Char('\n');
    }
    // The indexes too: a restore drops them while it writes and builds them again.
    SqliteStatement indexes = store.db().prepare(
        "SELECT name || ' ' || sql FROM sqlite_schema WHERE type = 'index' AND sql IS NOT NULL ORDER BY name");
    // Rows with a NULL sql are skipped: SQLite keeps no statement for the indexes it makes itself,
    // so only declared indexes are compared.
    while (indexes.step())
        out += QString::fromUtf8(indexes.columnText(0)) + QLatin1Char('\n');
    // Without counters the text holds only records and indexes. Tests use that when an accepted
    // but altered backup may legitimately have raised a counter.
    if (!withKeyCounters)
        return out;
    // sqlite_sequence holds the highest key ever handed out for each AUTOINCREMENT table. After
    // fillEveryTable, transactions reads 5 even though key 3 was removed.
    SqliteStatement seq = store.db().prepare("SELECT name, seq FROM sqlite_sequence ORDER BY name");
    while (seq.step())
        out += QString::fromUtf8(seq.columnText(0)) + QLatin1Char(':') + QString::number(seq.columnInt(1)) +
               QLatin1Char('\n');
    return out;
}

} // namespace korivano::test
