#pragma once

#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

namespace korivano {

class Store;

// Recomputes a view whenever a commit touches one of the tables it reads. The
// callback runs once at construction and after every such commit.
class ObservedQuery : public QObject {
    Q_OBJECT
public:
    ObservedQuery(Store& store, QSet<QString> tables, std::function<void()> recompute,
                  QObject* parent = nullptr);

    void refresh() { m_recompute(); }

private:
    QSet<QString> m_tables;
    std::function<void()> m_recompute;
};

} // namespace korivano
