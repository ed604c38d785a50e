/*
 * Builds and migrates the SQLite schema. In most tables, each record is held as JSON text in a
 * data column beside an id, with extra columns copied from chosen JSON fields so they can be
 * filtered and indexed. kLookups names those fields; lookupFields and isIndexedField answer from
 * it, and plainLookupColumns uses it when version 8 turns generated columns into plain ones.
 * createVersion applies the table and index changes of one numbered version. upgradeRecords
 * rewrites stored JSON for the versions whose records change, through the upgrade rules at the
 * end. dropMediaColumns and ensureLateIndexes are steps outside the numbered versions.
 */
#include "store/Schema.h"

#include "store/BarcodeFiling.h"
#include "store/Keys.h"
#include "store/Lookups.h"
#include "store/Sqlite.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace korivano::schema {

namespace {

struct Lookup {
    std::string_view table;
    std::string_view field;
};

// Every field that can be looked up gets a column of its own. The media
// catalogue, which is read whole and searched in memory but filled by imports
// of thousands of rows, keeps none: its fields are looked up through json_extract.
// clang-format off
constexpr Lookup kLookups[] = {
    {table::kTransactions, key::kType},       {table::kTransactions, key::kDate},
    {table::kTransactions, key::kAmount},     {table::kTransactions, key::kCustomerId},
    {table::kTransactions, key::kCategory},   {table::kProducts, key::kName},
    {table::kProducts, key::kCategory},       {table::kProducts, key::kStock},
    {table::kProducts, key::kCreatedAt},      {table::kProducts, key::kUpdatedAt},
    {table::kMediaPacks, key::kName},         {table::kMediaPacks, key::kGenre},
    {table::kMediaPacks, key::kCreatedAt},    {table::kRentals, key::kMediaId},
    {table::kRentals, key::kCustomerId},      {table::kRentals, key::kCustomerName},
    {table::kRentals, key::kStatus},          {table::kRentals, key::kRentDate},
    {table::kCustomers, key::kName},          {table::kCustomers, key::kCompanyName},
    {table::kCustomers, key::kPhone},         {table::kCustomers, key::kCreatedAt},
    {table::kServiceItems, key::kName},       {table::kServiceItems, key::kIsActive},
    {table::kServiceItems, key::kCreatedAt},  {table::kExpenses, key::kCategory},
    {table::kExpenses, key::kDate},           {table::kCyberSettings, key::kUpdatedAt},
    {table::kCyberMachines, key::kPcNumber},  {table::kCyberMachines, key::kIsRunning},
    {table::kCyberMachines, key::kCreatedAt}, {table::kCyberMachines, key::kUpdatedAt},
    {table::kUserAccounts, key::kUsername},   {table::kUserAccounts, key::kRole},
    {table::kUserAccounts, key::kActive},     {table::kUserAccounts, key::kUpdatedAt},
    {"closings", "day"},                      {"closings", "closedAt"},
    {"withdrawals", "at"},
};
// clang-format on

std::string column(std::string_view field) {
    // For the field date this gives "date" GENERATED ALWAYS AS (json_extract(data, '$.date'))
    // VIRTUAL. The value is worked out from data when read, not stored.
    return "\"" + std::string(field) + "\" GENERATED ALWAYS AS (json_extract(data, '$." + std::string(field) +
           "')) VIRTUAL";
}

void createTable(SqliteDb& db, std::string_view table, std::initializer_list<std::string_view> fields) {
    std::string sql = "CREATE TABLE \"" + std::string(table) + "\" (id ";
    // Only the tables hasTextKey names get a text primary key. Every other table gets an integer
    // key that SQLite assigns and, with AUTOINCREMENT, never reuses.
    sql += hasTextKey(table) ? "TEXT PRIMARY KEY NOT NULL" : "INTEGER PRIMARY KEY AUTOINCREMENT";
    sql += ", data TEXT NOT NULL";
    for (std::string_view f : fields)
        sql += ", " + column(f);
    sql += ")";
    db.exec(sql);
}

void addColumn(SqliteDb& db, std::string_view table, std::string_view field) {
    db.exec("ALTER TABLE \"" + std::string(table) + "\" ADD COLUMN " + column(field));
}

void createIndex(SqliteDb& db, std::string_view table, std::string_view columns, bool unique = false,
                 bool ifMissing = false) {
    // The name is the table, an underscore, then the column list with each non-alphanumeric
    // character replaced. On the journal table, "day" gives journal_day, and a list such as "type,
    // date" becomes type__date after the prefix.
    std::string name = std::string(table) + "_";
    for (char c : columns)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    // ifMissing adds IF NOT EXISTS, so finding the index already there does nothing instead of
    // failing.
    db.exec(std::string("CREATE ") + (unique ? "UNIQUE " : "") + "INDEX " +
            (ifMissing ? "IF NOT EXISTS " : "") + "\"" + name + "\" ON \"" + std::string(table) + "\" (" +
            std::string(columns) + ")");
}

// Version 8: the generated lookup columns of a table become plain columns that
// the store fills. SQLite worked a generated column out from the whole record
// for every index on every write, and indexed it whole, however long.
void plainLookupColumns(SqliteDb& db, std::string_view table) {
    const std::string name = "\"" + std::string(table) + "\"";
    std::vector<std::string> generated;
    {
        // Hidden values 2 and 3 are SQLite's marks for generated columns, virtual and stored; id
        // and data are never among them.
        SqliteStatement columns(db, "SELECT name FROM pragma_table_xinfo(?) WHERE hidden IN (2, 3)");
        columns.bind(1, table);
        while (columns.step())
            generated.emplace_back(columns.columnText(0));
    }
    const std::span<const std::string_view> fields = lookupFields(table);
    // Nothing to do for a table already converted or one with no lookup fields. The media table,
    // absent from kLookups, returns here and keeps its columns, which dropMediaColumns removes.
    if (generated.empty() || fields.empty())
        return;
    std::vector<std::pair<std::string, std::string>> indexes; // name, creating SQL
    {
        // sql IS NOT NULL skips the indexes SQLite makes itself for keys and unique constraints,
        // which have no SQL to recreate them from.
        SqliteStatement st(db,
                           "SELECT name, sql FROM sqlite_schema WHERE type = 'index' AND tbl_name = ? AND "
                           "sql IS NOT NULL ORDER BY name");
        st.bind(1, table);
        while (st.step())
            indexes.emplace_back(st.columnText(0), st.columnText(1));
    }
    // Indexes go first because SQLite refuses to drop a column an index uses. Their SQL is kept to
    // rebuild them once the new columns are filled.
    for (const auto& index : indexes)
        db.exec("DROP INDEX \"" + index.first + "\"");
    for (const std::string& column : generated)
        db.exec("ALTER TABLE " + name + " DROP COLUMN \"" + column + "\"");
    std::string set;
    for (std::string_view field : fields) {
        // Added without a declared type, so SQLite keeps each bound value as given.
        db.exec("ALTER TABLE " + name + " ADD COLUMN \"" + std::string(field) + "\"");
        // The SET list follows lookupFields order from parameter 1. With three fields it holds
        // three "= ?" parts, and the rowid goes to parameter 4.
        set += (set.empty() ? "\"" : ", \"") + std::string(field) + "\" = ?";
    }
    // In batches by key: the table is not changed under an open reading of it.
    SqliteStatement update(db, "UPDATE " + name + " SET " + set + " WHERE rowid = ?");
    SqliteStatement select(db,
                           "SELECT rowid, data FROM " + name + " WHERE rowid > ? ORDER BY rowid LIMIT 1000");
    // Starting below every rowid makes the first batch begin at the smallest. Each later batch
    // starts after the last rowid handled.
    int64_t after = std::numeric_limits<int64_t>::min();
    for (;;) {
        std::vector<std::pair<int64_t, std::string>> rows;
        select.bind(1, after);
        while (select.step())
            rows.emplace_back(select.columnInt(0), std::string(select.columnText(1)));
        // The reset also lets the same statement be bound again for the next batch.
        select.reset();
        if (rows.empty())
            break;
        for (const auto& [rowid, data] : rows) {
            // lookups::bind fills the field parameters from 1 on; the rowid parameter comes right
            // after them.
            lookups::bind(update, 1, table, data);
            update.bind(static_cast<int>(fields.size()) + 1, rowid).run();
        }
        after = rows.back().first;
    }
    // Rebuilt after the data is in place, so each index is built once from the final values.
    for (const auto& index : indexes)
        db.exec(index.second);
}

// out is set in every case. The result tells whether it is usable: false for NaN and infinities.
bool readsAsFiniteNumber(const Json& record, std::string_view field, double& out) {
    out = readNumber(record, field);
    return std::isfinite(out);
}

// All rows are read and the select closed before any row is written.
void rewriteAll(SqliteDb& db, std::string_view table, void (*rule)(Json&)) {
    std::vector<std::pair<int64_t, std::string>> rows;
    {
        SqliteStatement select(db, "SELECT id, data FROM \"" + std::string(table) + "\"");
        while (select.step())
            rows.emplace_back(select.columnInt(0), std::string(select.columnText(1)));
    }
    SqliteStatement update(db, "UPDATE \"" + std::string(table) + "\" SET data = ? WHERE id = ?");
    for (auto& [id, text] : rows) {
        // Parsing without exceptions gives a discarded value for bad text. That value is not an
        // object, so the row stays as stored.
        Json record = Json::parse(text, nullptr, false);
        if (!record.is_object())
            continue; // not ours to guess at
        rule(record);
        // The whole record is written back, changed or not.
        update.bind(1, record.dump()).bind(2, id).run();
    }
}

} // namespace

bool isTable(std::string_view name) {
    return std::find(kTableNames.begin(), kTableNames.end(), name) != kTableNames.end();
}

// The closings and withdrawals tables count here as well as every table of kTableNames.
bool isStoreTable(std::string_view name) {
    return name == kClosingsTable || name == kWithdrawalsTable || isTable(name);
}

// Only the service items table; its key column is TEXT, matching ServiceItem's string id.
bool hasTextKey(std::string_view table) {
    return table == table::kServiceItems;
}

std::span<const std::string_view> lookupFields(std::string_view table) {
    // Built once on the first call from kLookups, keeping each table's fields in the list's order.
    // The returned span points into this static map, so it stays valid.
    static const auto byTable = [] {
        std::map<std::string_view, std::vector<std::string_view>, std::less<>> out;
        for (const Lookup& l : kLookups)
            out[l.table].push_back(l.field);
        return out;
    }();
    const auto it = byTable.find(table);
    // An unknown table gives an empty span.
    return it == byTable.end() ? std::span<const std::string_view>() : std::span(it->second);
}

bool isIndexedField(std::string_view table, std::string_view field) {
    // True for any pair in kLookups, whether or not an index exists on it: the transactions
    // category column has none.
    return std::any_of(std::begin(kLookups), std::end(kLookups),
                       [&](const Lookup& l) { return l.table == table && l.field == field; });
}

// Each case holds the changes of one version. Numbers outside 1 to 13 throw.
void createVersion(SqliteDb& db, int version) {
    // Physical indexes only where a query uses them: each one costs on every insert.
    switch (version) {
    case 1:
        createTable(db, table::kTransactions, {key::kType, key::kDate, key::kAmount});
        createIndex(db, table::kTransactions, "type, date");
        createIndex(db, table::kTransactions, "date, amount");
        createTable(db, table::kProducts, {key::kName, key::kCategory, key::kStock});
        createIndex(db, table::kProducts, key::kName);
        createIndex(db, table::kProducts, key::kCategory);
        createIndex(db, table::kProducts, key::kStock);
        createTable(db, table::kMedias, {});
        createTable(db, table::kRentals, {key::kMediaId, key::kCustomerName, key::kStatus});
        createIndex(db, table::kRentals, key::kMediaId);
        createIndex(db, table::kRentals, key::kCustomerName);
        createIndex(db, table::kRentals, key::kStatus);
        createTable(db, table::kSettings, {});
        break;
    case 2:
        createTable(db, table::kCustomers, {key::kName, key::kCompanyName, key::kPhone, key::kCreatedAt});
        createIndex(db, table::kCustomers, key::kName);
        createIndex(db, table::kCustomers, key::kCompanyName);
        createIndex(db, table::kCustomers, key::kPhone);
        createIndex(db, table::kCustomers, key::kCreatedAt);
        createTable(db, table::kServiceItems, {key::kName, key::kIsActive, key::kCreatedAt});
        createIndex(db, table::kServiceItems, key::kName);
        createIndex(db, table::kServiceItems, key::kIsActive);
        createIndex(db, table::kServiceItems, key::kCreatedAt);
        createTable(db, table::kExpenses, {key::kCategory, key::kDate});
        createIndex(db, table::kExpenses, key::kCategory);
        createIndex(db, table::kExpenses, key::kDate);
        // Looked up by value only, never ranged over: columns without an index.
        addColumn(db, table::kTransactions, key::kCustomerId);
        addColumn(db, table::kTransactions, key::kCategory);
        addColumn(db, table::kRentals, key::kCustomerId);
        createIndex(db, table::kRentals, key::kCustomerId);
        break;
    case 3:
        addColumn(db, table::kProducts, key::kCreatedAt);
        addColumn(db, table::kProducts, key::kUpdatedAt);
        createIndex(db, table::kProducts, key::kCreatedAt);
        createIndex(db, table::kProducts, key::kUpdatedAt);
        break;
    case 4:
        addColumn(db, table::kRentals, key::kRentDate);
        createIndex(db, table::kRentals, key::kRentDate);
        break;
    case 5:
        createTable(db, table::kCyberSettings, {key::kUpdatedAt});
        createIndex(db, table::kCyberSettings, key::kUpdatedAt);
        createTable(db, table::kCyberMachines,
                    {key::kPcNumber, key::kIsRunning, key::kCreatedAt, key::kUpdatedAt});
        createIndex(db, table::kCyberMachines, key::kPcNumber);
        createIndex(db, table::kCyberMachines, key::kIsRunning);
        createIndex(db, table::kCyberMachines, key::kCreatedAt);
        createIndex(db, table::kCyberMachines, key::kUpdatedAt);
        break;
    case 6:
        createTable(db, table::kMediaPacks, {key::kName, key::kGenre, key::kCreatedAt});
        createIndex(db, table::kMediaPacks, key::kName);
        createIndex(db, table::kMediaPacks, key::kGenre);
        createIndex(db, table::kMediaPacks, key::kCreatedAt);
        break;
    case 7:
        createTable(db, table::kUserAccounts, {key::kUsername, key::kRole, key::kActive, key::kUpdatedAt});
        // Unique, so the database refuses a second account with the same username.
        createIndex(db, table::kUserAccounts, key::kUsername, true);
        createIndex(db, table::kUserAccounts, key::kRole, true);
        createIndex(db, table::kUserAccounts, key::kActive);
        createIndex(db, table::kUserAccounts, key::kUpdatedAt);
        break;
    case 8:
        // Every table of kTableNames is converted in turn; a table with nothing to convert returns
        // at once.
        for (std::string_view table : kTableNames)
            plainLookupColumns(db, table);
        break;
    case 9:
        // Plain lookup columns from the start, as version 8 left the others.
        db.exec("CREATE TABLE closings (id INTEGER PRIMARY KEY AUTOINCREMENT, data TEXT NOT NULL, day, "
                "closedAt)");
        createIndex(db, "closings", "day");
        createIndex(db, "closings", "closedAt");
        // The journal is this machine's own: no JSON record, no backup member.
        db.exec(
            "CREATE TABLE journal (id INTEGER PRIMARY KEY AUTOINCREMENT, at TEXT NOT NULL, day TEXT NOT "
            "NULL, "
            "userId INTEGER, userName TEXT NOT NULL, action TEXT NOT NULL, tableName TEXT, recordKey TEXT, "
            "summary TEXT NOT NULL, record TEXT)");
        // Its screen filters by each of these (and the pruning by day); every
        // index more costs each deletion its upkeep.
        createIndex(db, "journal", "day");
        createIndex(db, "journal", "action");
        createIndex(db, "journal", "userName");
        break;
    case 10:
        // Each barcode key (the GTIN a code stands for) once across the
        // products and the media: the database refuses a second holder.
        db.exec("CREATE TABLE barcodes (code TEXT PRIMARY KEY NOT NULL, tableName TEXT NOT NULL, itemId "
                "INTEGER NOT NULL) WITHOUT ROWID");
        // Finds the codes held by one record from its table and id.
        db.exec("CREATE INDEX barcodes_item ON barcodes (tableName, itemId)");
        break;
    case 11:
        // Steps of the shared database only: nothing changes here.
        break;
    case 12:
        // The closing reads the withdrawals of its period: a range of instants.
        db.exec("CREATE TABLE withdrawals (id INTEGER PRIMARY KEY AUTOINCREMENT, data TEXT NOT NULL, at)");
        createIndex(db, "withdrawals", "at");
        break;
    case 13:
        // How many times a journal entry happened (a run of failed logins): the
        // journal's own rows are only ever added.
        db.exec("CREATE TABLE journalRuns (entryId INTEGER PRIMARY KEY, count INTEGER NOT NULL, lastAt TEXT "
                "NOT NULL)");
        // The journal's screen filters by account.
        createIndex(db, "journal", "userId");
        break;
    default:
        // For example, 14 gives "unknown schema version 14".
        throw StoreError("unknown schema version " + std::to_string(version));
    }
}

void ensureLateIndexes(SqliteDb& db) {
    // The accounting screen's revenue by module is read from this index alone,
    // and its grouped invoice lists one customer's sales through the second.
    createIndex(db, table::kTransactions, "type, amount", false, true);
    createIndex(db, table::kTransactions, "customerId, date", false, true);
}

void dropMediaColumns(SqliteDb& db) {
    std::vector<std::string> generated;
    {
        // Every column besides id and data, generated or plain.
        SqliteStatement columns(db, joinText("SELECT name FROM pragma_table_xinfo('", table::kMedias,
                                             "') WHERE name NOT IN ('id', 'data')"));
        while (columns.step())
            generated.emplace_back(columns.columnText(0));
    }
    if (generated.empty())
        return;
    // All drops run in one write transaction. On any error the catch rolls back and rethrows, so
    // the table is left as it was.
    db.exec("BEGIN IMMEDIATE");
    try {
        for (const std::string& field : generated) {
            // The name is spliced into the SQL between quotes, so only letters and digits pass.
            // Any other name aborts the whole step.
            if (!std::all_of(field.begin(), field.end(),
                             [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
                throw StoreError("unexpected column in medias");
            // The single-column index createIndex would have named for this column goes first, as
            // SQLite cannot drop an indexed column.
            db.exec(joinText("DROP INDEX IF EXISTS \"", table::kMedias, "_").str() + field + "\"");
            db.exec(joinText("ALTER TABLE ", table::kMedias, " DROP COLUMN \"").str() + field + "\"");
        }
        db.exec("COMMIT");
    } catch (...) {
        db.exec("ROLLBACK");
        throw;
    }
}

void fileStoredBarcodes(SqliteDb& db) {
    std::vector<barcodeFiling::Item> items;
    for (const auto& [table, nameField] :
         {std::pair{table::kProducts, key::kName}, std::pair{table::kMedias, key::kTitle}}) {
        // instr() spares the parsing of the records that hold no code at all.
        SqliteStatement st(db,
                           std::string("SELECT id, json_extract(data, '$.barcode'), json_extract(data, '$.") +
                               nameField + "') FROM \"" + table +
                               "\" WHERE instr(data, '\"barcode\":') > 0 AND json_type(data, "
                               "'$.barcode') = 'text' ORDER BY id");
        // Only text barcodes reach here. The name or title is kept with each item, as an empty
        // string when it is not text; products come first, then media, each by id.
        while (st.step())
            items.push_back(
                {table, st.columnInt(0), std::string(st.columnText(1)),
                 st.columnType(2) == SQLITE_TEXT ? std::string(st.columnText(2)) : std::string()});
    }
    // keys pairs each code with the index in items of the record that keeps it. setAside names
    // each record that loses its code and the one it lost to.
    const barcodeFiling::Plan plan = barcodeFiling::plan(items);
    {
        // Each planned code becomes one row naming its holder's table and id.
        SqliteStatement insert(db, "INSERT INTO barcodes (code, tableName, itemId) VALUES (?, ?, ?)");
        for (const auto& [k, i] : plan.keys) {
            insert.bind(1, std::string_view(k))
                .bind(2, std::string_view(items[i].table))
                .bind(3, items[i].id);
            insert.run();
        }
    }
    // Each record that loses its code gets the barcode taken out of its stored text and a journal
    // entry with an empty user name. A record no longer found is skipped.
    for (const barcodeFiling::Plan::SetAside& s : plan.setAside) {
        const barcodeFiling::Item& item = items[s.item];
        std::string text;
        {
            SqliteStatement read(db, "SELECT data FROM \"" + item.table + "\" WHERE id = ?");
            read.bind(1, item.id);
            if (!read.step())
                continue;
            text = std::string(read.columnText(0));
        }
        SqliteStatement update(db, "UPDATE \"" + item.table + "\" SET data = ? WHERE id = ?");
        update.bind(1, barcodeFiling::withoutBarcode(text)).bind(2, item.id).run();
        const JournalLine line = barcodeFiling::setAsideLine(item, items[s.keptBy]);
        SqliteStatement journal(db, "INSERT INTO journal (at, day, userName, action, tableName, recordKey, "
                                    "summary, record) VALUES (?, ?, '', ?, ?, ?, ?, ?)");
        journal.bind(1, std::string_view(line.at))
            .bind(2, std::string_view(line.day))
            .bind(3, line.action)
            .bind(4, std::string_view(*line.table))
            .bind(5, std::string_view(*line.key))
            .bind(6, std::string_view(line.summary))
            .bind(7, std::string_view(*line.record))
            .run();
    }
}

// Only versions 6, 7 and 10 change stored records; any other version passes through.
void upgradeRecords(SqliteDb& db, int version) {
    if (version == 10) {
        fileStoredBarcodes(db);
    } else if (version == 6) {
        rewriteAll(db, table::kMedias, upgradeMediaRecord);
    } else if (version == 7) {
        rewriteAll(db, table::kProducts, upgradeProductRecord);
        rewriteAll(db, table::kSettings, upgradeSettingsRecord);
    }
}

namespace {
// A string counts only when non-empty. Absent and null do not count, and any other kind does.
bool nonEmptyText(const Json& record, const char* field) {
    const auto it = record.find(field);
    if (it == record.end() || it->is_null())
        return false;
    if (it->is_string())
        return !it->get_ref<const std::string&>().empty();
    return true; // a number or a flag is a value
}

// Writes the fallback over an absent, null or empty-string field; a number or a flag is kept.
void defaultText(Json& record, const char* field, const char* fallback) {
    if (!nonEmptyText(record, field))
        record[field] = fallback;
}

// readNumber, with 0 and NaN replaced by the fallback.
double numberOr(const Json& record, const char* field, double fallback) {
    // An infinite value is kept.
    const double v = readNumber(record, field);
    return (std::isnan(v) || v == 0) ? fallback : v;
}
} // namespace

// Every media record gets a salePrice. A language that is absent, null or empty becomes the
// default text.
void upgradeMediaRecord(Json& media) {
    defaultText(media, key::kLanguage, "Non précisée");
    double sale = 0;
    // A finite stored sale price stays. Otherwise the rental price is used when finite, else 0, so
    // rentalPrice 3000 with no salePrice gives 3000.
    if (!readsAsFiniteNumber(media, key::kSalePrice, sale)) {
        double rental = 0;
        sale = readsAsFiniteNumber(media, key::kRentalPrice, rental) ? rental : 0;
    }
    media[key::kSalePrice] = numberJson(sale);
    // Every media is marked available, overwriting any stored value.
    media[key::kIsAvailable] = true;
}

void upgradeProductRecord(Json& product) {
    defaultText(product, key::kDetailUnit, "Pièce");
    defaultText(product, key::kWholesaleUnit, "Paquet");
    // At least 1: absent, 0 or NaN gives 1, -4 gives 1, and 12 stays 12.
    const double units = std::max(1.0, numberOr(product, key::kUnitsPerWholesale, 1));
    product[key::kUnitsPerWholesale] = numberJson(units);
    double wholesale = 0;
    // A missing wholesale price becomes the unit price times the units, so price 250 and 12 units
    // give 3000. An unreadable price counts as 0.
    if (!readsAsFiniteNumber(product, key::kWholesalePrice, wholesale)) {
        double price = readNumber(product, key::kPrice);
        if (std::isnan(price))
            price = 0;
        wholesale = price * units;
    }
    product[key::kWholesalePrice] = numberJson(wholesale);
}

void upgradeSettingsRecord(Json& settings) {
    // An empty fallback: an absent or null rcs becomes an empty string, so the field is always
    // present.
    defaultText(settings, key::kRcs, "");
    defaultText(settings, key::kInvoiceFormat, "A4");
    defaultText(settings, key::kInvoiceFontFamily, "times");
    // 0 or NaN becomes 11 here and 10 for the table rows; other values are written back as
    // numbers.
    settings[key::kInvoiceFontSize] = numberJson(numberOr(settings, key::kInvoiceFontSize, 11));
    settings[key::kInvoiceTableRows] = numberJson(numberOr(settings, key::kInvoiceTableRows, 10));
}

} // namespace korivano::schema
