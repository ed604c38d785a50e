#pragma once

#include "core/AppContext.h"
#include "host/SharedDatabase.h"

#include <QFrame>
#include <QMap>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace korivano {

struct SharedDatabaseActions;

// The owner's "Base de données partagée" block: how to reach the PostgreSQL
// database several counters share, which database this counter works on from
// its next start, the connection test and the copy of this counter's data into
// the shared database. Everything stays in this machine's local configuration.
class SharedDatabaseCard : public QFrame {
    Q_OBJECT
public:
    // actions: how to reach the server (none: the application's, set with
    // setSharedDatabaseActions).
    SharedDatabaseCard(const AppContext& context, QWidget* parent = nullptr,
                       const SharedDatabaseActions* actions = nullptr);

    // The description as typed (the choice included); nothing checked.
    SharedDatabase typed() const;

    // The buttons' actions, each checking the fields first.
    bool save();
    void testConnection();
    void copyLocalData();
    // "Parcourir…": the server's certificate through the host's open dialog.
    void chooseCertificate();
    // "Préparer la base partagée": as the owner's role, with its password typed here.
    void prepare();

private:
    void display(const SharedDatabase& db);
    // The fields as typed when they describe a connection; otherwise the first
    // wrong field marked and its message shown.
    std::optional<SharedDatabase> checked();
    void setStatus(const QString& text, bool ok);
    const SharedDatabaseActions& actions() const;

    AppContext m_context;
    const SharedDatabaseActions* m_actions;
    QMap<QString, QWidget*> m_fields; // by field name
    QLineEdit* m_ownerRole;
    QLineEdit* m_ownerPassword;
    QRadioButton* m_local;
    QRadioButton* m_shared;
    QLabel* m_status;
};

} // namespace korivano
