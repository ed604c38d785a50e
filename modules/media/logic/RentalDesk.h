#pragma once

#include "core/AppContext.h"
#include "modules/common/logic/SaleRecording.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace korivano {

class CustomerDirectory;
class MediaCatalog;
struct MediaRow;

// The planned duration as the entry is read: a number of at least 1; an empty
// entry, 0 or anything that is not a number counts as 1.
double rentalDaysFrom(const QString& entry);
// The planned return: the instant plus the whole days of the duration, counted
// in local calendar days and keeping the local time of day.
QDateTime plannedReturn(const QDateTime& rentalInstant, double rentalDays);

// The rental being prepared on the videoclub screen: the media picked, the
// renter, the planned duration; and its confirmation.
class RentalDesk : public QObject {
    Q_OBJECT
public:
    // A copy of the media taken when it is picked.
    struct Entry {
        qint64 id = 0;
        QString title;
        QString category;
        QString language; // "Non précisée" when the media has none
        double rentalPrice = 0;
    };

    RentalDesk(const AppContext& context, MediaCatalog& catalog, CustomerDirectory& customers,
               QObject* parent = nullptr);

    const std::vector<Entry>& rentalBasket() const { return m_basket; }
    bool contains(qint64 mediaId) const;
    // Picks the media, or puts it back when it is already picked.
    void toggleMedia(const MediaRow& media);
    void removeMedia(qint64 mediaId);

    const QString& daysEntry() const { return m_daysEntry; }
    void setDaysEntry(const QString& entry);
    double rentalDays() const { return rentalDaysFrom(m_daysEntry); }
    double total() const;

    std::optional<qint64> renterId() const { return m_renter; }
    void chooseRenter(std::optional<qint64> id);
    bool canConfirm() const { return !m_basket.empty() && m_renter.has_value(); }

    bool confirmRental();

Q_SIGNALS:
    void changed();

private:
    void dropMissingRenter();

    AppContext m_context;
    MediaCatalog& m_catalog;
    CustomerDirectory& m_customers;
    std::vector<Entry> m_basket;
    QString m_daysEntry = QStringLiteral("1");
    std::optional<qint64> m_renter;
    saleRecording::PendingSale m_pending; // kept until the rental is stored
};

} // namespace korivano
