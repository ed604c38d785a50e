#pragma once

#include "store/Json.h"
#include "store/Keys.h"

#include <array>
#include <string_view>

namespace korivano {

class SqliteDb;

namespace schema {

constexpr int kCurrentVersion = 7;

constexpr std::array<std::string_view, 12> kTableNames = {
    table::kTransactions, table::kProducts,      table::kMedias,        table::kMediaPacks,
    table::kRentals,      table::kSettings,      table::kCustomers,     table::kServiceItems,
    table::kExpenses,     table::kCyberSettings, table::kCyberMachines, table::kUserAccounts};

bool isTable(std::string_view name);
// serviceItems is keyed by a text chosen by the writer; every other table by an auto number.
bool hasTextKey(std::string_view table);
// The fields of a table that have a column of their own (its lookup fields).
bool isIndexedField(std::string_view table, std::string_view field);

// Creates the tables and indexes that one version added (1 to 7).
void createVersion(SqliteDb& db, int version);
// Indexes added after version 7 over its existing columns: created when missing
// at every opening, so that neither the version nor the records change.
void ensureLateIndexes(SqliteDb& db);
// Databases written before the media catalogue lost its lookup columns: drops
// them and their indexes. Only the table's layout changes, never a record.
void dropMediaColumns(SqliteDb& db);
// Brings the records of the given table up to the rules of that version, when it has any.
void upgradeRecords(SqliteDb& db, int version);

// The record rules of the upgrades, one record at a time.
void upgradeMediaRecord(Json& media);       // version 6
void upgradeProductRecord(Json& product);   // version 7
void upgradeSettingsRecord(Json& settings); // version 7

} // namespace schema
} // namespace korivano
