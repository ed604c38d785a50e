#pragma once

#include "host/SharedDatabase.h"
#include "store/JournalEntry.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace korivano {

struct AppContext;
class Store;

// What the settings need from the shared database's client, handed in by the
// application: tests give fakes.
// How a connection test went: ok, and how the session is protected
// ("connexion chiffrée (TLS)…"), or the French reason of the refusal.
struct SharedTestOutcome {
    bool ok = false;
    QString text;
};

struct SharedDatabaseActions {
    // Connects once and says how it went.
    std::function<SharedTestOutcome(const SharedDatabase&)> test;
    // "Préparer la base partagée": connects as the owner's role with the
    // password typed (kept nowhere), creates or upgrades the tables and grants
    // the counters' role (the description's user) its rights. Empty when done,
    // otherwise the French reason.
    std::function<QString(const SharedDatabase&, const QString& ownerRole, const QString& password)> prepare;
    // Opens the shared database as a store (schema created or upgraded); throws
    // StoreError when it cannot.
    std::function<std::unique_ptr<Store>(const SharedDatabase&)> open;
};

// The actions the settings screen offers; none until the application sets them.
const SharedDatabaseActions& sharedDatabaseActions();
void setSharedDatabaseActions(SharedDatabaseActions actions);

// The shared database already holds a shop's data: nothing was copied.
class SharedCopyRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace sharedCopy {

// The tables whose records make a database "not empty". What a first start
// writes by itself (the settings record, the service items, the cyber pricing,
// the two accounts, the journal of their logins) does not count: the copy
// replaces it with this counter's own.
inline constexpr std::string_view kDataTables[] = {"customers", "products",     "medias",   "mediaPacks",
                                                   "rentals",   "transactions", "expenses", "cyberMachines",
                                                   "closings",  "withdrawals"};

// The first table of the list that holds a record, or nothing.
std::optional<std::string_view> heldData(Store& store);

inline const QString confirmation = QStringLiteral(
    "Toutes les données de ce poste vont être copiées vers la base partagée %1.\n\n"
    "La base partagée doit être vide : ses paramètres, ses articles de service et ses comptes utilisateurs "
    "seront remplacés par ceux de ce poste. Les données de ce poste ne sont pas modifiées.\n\n"
    "Voulez-vous continuer ?");
inline const QString done = QStringLiteral(
    "Copie terminée avec succès. Les données de ce poste sont maintenant dans la base partagée.\n\n"
    "Choisissez « Base partagée » puis redémarrez KORIVANO pour y travailler.");
inline const QString notEmpty = QStringLiteral(
    "La base partagée contient déjà des données (ventes, produits, clients…). Rien n’a été copié : "
    "choisissez une base vide.");
inline const QString cannotOpen = QStringLiteral(
    "Impossible de se connecter à la base partagée. Vérifiez les réglages et le fichier .pgpass, puis "
    "réessayez. Rien n’a été copié.");
inline const QString failed =
    QStringLiteral("La copie n’a pas pu être effectuée. La base partagée n’a pas été modifiée.");
inline const QString unavailable =
    QStringLiteral("La base partagée n’est pas disponible dans cette version de KORIVANO.");

} // namespace sharedCopy

// Copies every table of local into shared through the backup format, in one
// group of shared: all of it or nothing. local is only read. Throws
// SharedCopyRefused when shared already holds data, BackupError or StoreError
// when the copy failed (shared then stays as it was). by: who the shared
// database's journal names for the copy.
void copyLocalDataToShared(Store& local, Store& shared, const QDateTime& now,
                           const std::optional<JournalUser>& by = std::nullopt);

// "Copier les données locales vers la base partagée": the confirmation, the
// connection, the copy, then the message that says how it went. True when copied.
bool copyToSharedDatabase(const AppContext& context, const SharedDatabase& target,
                          const SharedDatabaseActions& actions);

} // namespace korivano
