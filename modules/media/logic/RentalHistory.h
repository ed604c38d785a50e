#pragma once

#include "core/AppContext.h"
#include "core/LocalDates.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QSet>
#include <QString>

#include <vector>

namespace korivano {

class MediaCatalog;

// Every rental, newest first, for the rentals tab: ticks, closing and deletion.
// Read at the first look and then kept in step with the store.
class RentalHistory : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Tick, Status, Renter, Media, RentDate, ReturnDate, Address, Action, ColumnCount };
    static constexpr int kSecondLineRole =
        Qt::UserRole + 1; // phone under the renter, language under the title
    static constexpr int kActiveRole = Qt::UserRole + 2;
    // Whole days a rental under way is past its planned return (local days), else 0.
    static constexpr int kOverdueRole = Qt::UserRole + 3;

    RentalHistory(const AppContext& context, MediaCatalog& catalog, QObject* parent = nullptr);

    // Reads the rentals now if they were not read yet.
    void ensureLoaded();
    qint64 idAt(int row) const;
    // See kOverdueRole; today is the clock's local day.
    qint64 overdueDays(int row) const;

    void toggleTick(qint64 id);
    bool isTicked(qint64 id) const { return m_ticked.contains(id); }
    int tickedCount() const { return static_cast<int>(m_ticked.size()); }

    bool closeRental(qint64 id);
    bool deleteCheckedRentals();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

Q_SIGNALS:
    void ticksChanged();

public:
    struct Row {
        qint64 id = 0;
        qint64 mediaId = 0;
        qint64 instant = 0;
        bool active = false;
        QString renter;
        QString phone;
        QString rentDate;
        QString returnDate;
        QString address;
        QDate due; // the local day of the planned return; invalid when unreadable
    };

private:
    void reload();

    AppContext m_context;
    MediaCatalog& m_catalog;
    std::vector<Row> m_rows;
    QSet<qint64> m_ticked;
    bool m_wanted = false;
};

} // namespace korivano
