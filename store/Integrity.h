#pragma once

#include <QString>

#include <optional>
#include <string>

namespace korivano {

// Runs SQLite's quick check over the database file through a read-only
// connection, so that a damaged file is never written to. Gives nothing when the
// file is sound or missing, else what is wrong with it. A file that cannot be
// opened for another reason (locked, no access) is left to the store to report.
std::optional<std::string> quickCheck(const QString& path);

} // namespace korivano
