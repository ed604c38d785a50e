#pragma once

#include "store/Json.h"

#include <QString>

#include <string>
#include <string_view>

namespace korivano {

// What the store writes into the journal of operations (store/Journal.h reads it).

// Who an entry names. id 0: nobody signed in (a failed login names the user name typed).
struct JournalUser {
    qint64 id = 0;
    QString name;
};

// The actions, as stored.
namespace journalActions {
inline constexpr std::string_view deletion = "deletion";
inline constexpr std::string_view stockCorrection = "stock";
inline constexpr std::string_view settingsChange = "settings";
inline constexpr std::string_view restore = "restore";
inline constexpr std::string_view reset = "reset";
inline constexpr std::string_view login = "login";
inline constexpr std::string_view loginFailed = "loginFailed";
inline constexpr std::string_view closing = "closing";
inline constexpr std::string_view withdrawal = "withdrawal";
} // namespace journalActions

struct JournalEntry {
    std::string_view action;
    QString summary;
    std::string table; // a deletion or a correction: the table of the record
    Json key;          // and its key
    Json record;       // a deletion: the record as it was stored; otherwise details, or null
};

} // namespace korivano
