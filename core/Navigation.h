#pragma once

#include <QObject>
#include <QString>

#include <vector>

namespace korivano {

struct ModuleEntry {
    QString id;
    QString label;
    QString icon; // name in the embedded icon set
    bool ownerOnly = false;
};

namespace moduleIds {
inline const QString dashboard = QStringLiteral("dashboard");
inline const QString services = QStringLiteral("services");
inline const QString boutique = QStringLiteral("boutique");
inline const QString videoclub = QStringLiteral("videoclub");
inline const QString cyber = QStringLiteral("cyber");
inline const QString settings = QStringLiteral("settings");
inline const QString comptabilite = QStringLiteral("comptabilite");
inline const QString cloture = QStringLiteral("cloture");
inline const QString journal = QStringLiteral("journal");
} // namespace moduleIds

// Every module in navigation order.
const std::vector<ModuleEntry>& allModules();

// The navigation state of the main window: the modules a role sees and the
// selected one. A role that may not see the selected module falls back to the dashboard.
class Navigation : public QObject {
    Q_OBJECT
public:
    explicit Navigation(QObject* parent = nullptr)
        : QObject(parent) {}

    void setRole(const QString& role);
    const QString& role() const { return m_role; }
    std::vector<ModuleEntry> visibleModules() const;
    const QString& selected() const { return m_selected; }
    const ModuleEntry* selectedEntry() const;
    // Unknown ids and modules the role may not see are ignored.
    void select(const QString& id);

Q_SIGNALS:
    void selectionChanged(const QString& id);

private:
    bool allowed(const QString& id) const;

    QString m_role;
    QString m_selected = moduleIds::dashboard;
};

} // namespace korivano
