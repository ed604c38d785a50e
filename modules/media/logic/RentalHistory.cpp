/*
 * Presents stored rentals as a table model, newest first, with a tick column for bulk deletion and
 * per-row overdue information. Nothing is read until ensureLoaded sets m_wanted; from then on,
 * every store notification on the rentals table rebuilds all rows through reload. Media titles and
 * languages are not copied into the rows but looked up in the catalogue at display time. The
 * overdue count is computed from the clock at each data call. Ticked ids live in m_ticked, are
 * pruned to the ids still present on each reload, and drive deleteCheckedRentals.
 */
#include "modules/media/logic/RentalHistory.h"

#include "core/DialogService.h"
#include "host/Clock.h"
#include "host/DiagnosticLog.h"
#include "modules/common/logic/SearchText.h"
#include "modules/media/logic/MediaCatalog.h"
#include "store/Keys.h"
#include "store/ObservedQuery.h"
#include "store/Store.h"
#include "store/queries/Media.h"

#include <QColor>

#include <algorithm>
#include <unordered_set>

namespace korivano {

namespace {
// Tries parseIsoUtcMs first and falls back to fromIsoUtc. The result is nullopt only when both
// fail to read the text.
std::optional<qint64> instantOf(const QString& iso) {
    const std::string text = iso.toStdString();
    if (auto ms = parseIsoUtcMs(text))
        return ms;
    const QDateTime parsed = fromIsoUtc(iso);
    return parsed.isValid() ? std::optional(parsed.toMSecsSinceEpoch()) : std::nullopt;
}
} // namespace

RentalHistory::RentalHistory(const AppContext& context, MediaCatalog& catalog, QObject* parent)
    : QAbstractTableModel(parent)
    , m_context(context)
    , m_catalog(catalog) {
    new ObservedQuery(
        m_context.store, {QLatin1String(table::kRentals)},
        [this] {
            // Before ensureLoaded has run, store notifications are ignored and the table stays
            // unread.
            if (m_wanted)
                reload();
        },
        this);
    // Titles come from the catalogue: a new media may name a rental shown as deleted.
    connect(&m_catalog, &MediaCatalog::rowsChanged, this, [this] {
        // Only the Media column is refreshed, since it is the one whose text comes from the
        // catalogue in data.
        if (!m_rows.empty())
            Q_EMIT dataChanged(index(0, Media), index(rowCount() - 1, Media));
    });
}

void RentalHistory::ensureLoaded() {
    // A second call does nothing. The first call both enables reloads on notification and performs
    // the initial read.
    if (m_wanted)
        return;
    m_wanted = true;
    reload();
}

void RentalHistory::reload() {
    // The whole model is reset, so attached views rebuild every row.
    beginResetModel();
    m_rows.clear();
    LocalDateFormatter dates;
    try {
        queries::rentalRows(m_context.store, [&](const queries::RentalCells& cells) {
            Row row;
            row.id = cells.id;
            row.mediaId = static_cast<qint64>(queries::numericOf(cells.mediaId));
            row.renter = queries::bytesOf(cells.customerName);
            row.phone = queries::bytesOf(cells.customerPhone);
            row.address = queries::bytesOf(cells.deliveryAddress);
            const QString rent = queries::bytesOf(cells.rentDate);
            const std::optional<qint64> rentMs = instantOf(rent);
            // An unreadable rent date becomes instant 0 and shows an empty date. Instant 0 sorts
            // it below rentals with later parsed dates.
            row.instant = rentMs.value_or(0);
            // The first ten characters of the locally formatted date-time are shown.
            row.rentDate = rentMs ? dates.dateTime(*rentMs).left(10) : QString();
            const std::optional<qint64> backMs = instantOf(queries::bytesOf(cells.expectedReturnDate));
            row.returnDate = backMs ? dates.dateTime(*backMs).left(10) : QString();
            // due is the local calendar date of the expected return, used by overdueDays. It stays
            // invalid when that date cannot be read.
            if (backMs)
                row.due = QDateTime::fromMSecsSinceEpoch(*backMs, Qt::UTC).toLocalTime().date();
            // Only a non-null status equal to "active" counts as ongoing; any other value shows as
            // returned.
            row.active = cells.status.kind != queries::Cell::Kind::Null && cells.status.text == "active";
            m_rows.push_back(std::move(row));
        });
    } catch (const StoreError& e) {
        // After a read failure, the rows read so far are still sorted and shown.
        diagnosticLog::write(QStringLiteral("Lecture des locations impossible : ") +
                             QString::fromUtf8(e.what()));
    }
    // Newest rental first; the same instant keeps key order.
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [](const Row& a, const Row& b) { return a.instant > b.instant; });
    std::unordered_set<qint64> present;
    for (const Row& r : m_rows)
        present.insert(r.id);
    // Ticks whose rental is gone are erased, so the tick count and deleteCheckedRentals cover only
    // existing rows.
    for (auto it = m_ticked.begin(); it != m_ticked.end();)
        it = present.count(*it) ? std::next(it) : m_ticked.erase(it);
    endResetModel();
    Q_EMIT ticksChanged();
}

qint64 RentalHistory::idAt(int row) const {
    // An out-of-range row yields 0.
    return row >= 0 && row < rowCount() ? m_rows[size_t(row)].id : 0;
}

qint64 RentalHistory::overdueDays(int row) const {
    if (row < 0 || row >= rowCount())
        return 0;
    // A rental due on the 10th, looked at on the 13th, is 3 days late. A due date still ahead
    // gives a negative difference, which is clamped to 0.
    const Row& r = m_rows[size_t(row)];
    // Returned rentals and those without a readable due date never count as late.
    if (!r.active || !r.due.isValid())
        return 0;
    // Read at each look, so that a tab left open counts the days that pass.
    return std::max<qint64>(0, r.due.daysTo(m_context.clock.now().toLocalTime().date()));
}

void RentalHistory::toggleTick(qint64 id) {
    // QSet::remove reports whether the id was there, so one call both unticks and decides whether
    // to tick.
    if (!m_ticked.remove(id))
        m_ticked.insert(id);
    // Every row carrying the id is repainted, in its tick cell only.
    for (int row = 0; row < rowCount(); ++row)
        if (m_rows[size_t(row)].id == id)
            Q_EMIT dataChanged(index(row, Tick), index(row, Tick), {Qt::CheckStateRole});
    Q_EMIT ticksChanged();
}

bool RentalHistory::closeRental(qint64 id) {
    try {
        // The rental is marked returned, with the current instant as its return date. A false
        // result from update is returned without any message.
        if (!m_context.store.update(table::kRentals, Json(id),
                                    Json{{key::kStatus, "returned"},
                                         {key::kReturnDate, toIsoUtc(m_context.clock.now()).toStdString()}}))
            return false;
    } catch (const StoreError& e) {
        diagnosticLog::write(QStringLiteral("Clôture de la location impossible : ") +
                             QString::fromUtf8(e.what()));
        m_context.dialogs.showMessage(storeWriteFailed(e));
        return false;
    }
    m_context.dialogs.showMessage(QStringLiteral("Retour/clôture de location confirmé avec succès."));
    return true;
}

bool RentalHistory::deleteCheckedRentals() {
    if (m_ticked.isEmpty()) {
        m_context.dialogs.showMessage(QStringLiteral("Veuillez cocher au moins une location à supprimer."));
        return false;
    }
    // The question shows the number of ticked ids, e.g. "Supprimer 3 location(s) de l’historique
    // ?".
    if (!m_context.dialogs.askConfirmation(
            QStringLiteral("Supprimer %1 location(s) de l’historique ?").arg(m_ticked.size())))
        return false;
    std::vector<Json> keys;
    for (qint64 id : std::as_const(m_ticked))
        keys.emplace_back(id);
    try {
        // All ticked keys go in one removeMany call. On failure the ticks are kept.
        m_context.store.removeMany(table::kRentals, keys);
    } catch (const StoreError& e) {
        diagnosticLog::write(QStringLiteral("Suppression de locations impossible : ") +
                             QString::fromUtf8(e.what()));
        m_context.dialogs.showMessage(storeWriteFailed(e));
        return false;
    }
    // After a successful delete the ticks are cleared and the tick column repainted at once,
    // without waiting for a reload.
    m_ticked.clear();
    Q_EMIT ticksChanged();
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0, Tick), index(rowCount() - 1, Tick), {Qt::CheckStateRole});
    m_context.dialogs.showMessage(QStringLiteral("Historique de location supprimé avec succès."));
    return true;
}

int RentalHistory::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int RentalHistory::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant RentalHistory::data(const QModelIndex& index, int role) const {
    // Role checks run before the column switch. The check state applies only to Tick, while the
    // active, overdue and background roles answer for any column.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row& row = m_rows[size_t(index.row())];
    if (role == Qt::CheckStateRole && index.column() == Tick)
        return m_ticked.contains(row.id) ? Qt::Checked : Qt::Unchecked;
    if (role == kActiveRole)
        return row.active;
    if (role == kOverdueRole)
        return overdueDays(index.row());
    if (role == Qt::BackgroundRole)
        return overdueDays(index.row()) > 0 ? QVariant(QColor(0xfd, 0xe7, 0xe7)) : QVariant();
    // The catalogue is searched only for the Media column; a media missing from it reads "Média
    // supprimé".
    const MediaRow* media = index.column() == Media ? m_catalog.find(row.mediaId) : nullptr;
    // The second line holds the lateness under Status, the phone under Renter and the language
    // under Media.
    if (role == kSecondLineRole) {
        if (index.column() == Status) {
            const qint64 late = overdueDays(index.row());
            return late > 0 ? QStringLiteral("En retard de %1 jour(s)").arg(late) : QString();
        }
        if (index.column() == Renter)
            return row.phone;
        if (index.column() == Media && media)
            return media->language;
        return {};
    }
    // Display and tooltip give the same text.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case Status:
        return row.active ? QStringLiteral("En cours") : QStringLiteral("Rendu");
    case Renter:
        return row.renter;
    case Media:
        return media ? media->title : QStringLiteral("Média supprimé");
    case RentDate:
        return row.rentDate;
    case ReturnDate:
        return row.returnDate;
    case Address:
        return row.address.isEmpty() ? QStringLiteral("-") : row.address;
    case Action:
        return row.active ? QStringLiteral("Clôturer") : QStringLiteral("Historique");
    default:
        return {};
    }
}

QVariant RentalHistory::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // Headings are indexed by section number, so their order follows the column numbering. A
    // section outside ColumnCount gets an empty string.
    static const QString headings[] = {QStringLiteral("✓"),           QStringLiteral("Statut"),
                                       QStringLiteral("Locataire"),   QStringLiteral("Média"),
                                       QStringLiteral("Date sortie"), QStringLiteral("Retour prévu"),
                                       QStringLiteral("Adresse"),     QStringLiteral("Action")};
    return section >= 0 && section < ColumnCount ? headings[section] : QString();
}

Qt::ItemFlags RentalHistory::flags(const QModelIndex& index) const {
    // Cells are enabled but neither selectable nor editable; only Tick adds a check box.
    Qt::ItemFlags f = Qt::ItemIsEnabled;
    if (index.column() == Tick)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool RentalHistory::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || index.column() != Tick)
        return false;
    const qint64 id = idAt(index.row());
    // A toggle happens only when the requested state differs from m_ticked, so repeating the same
    // state changes nothing. True is returned either way.
    if ((value.toInt() == Qt::Checked) != m_ticked.contains(id))
        toggleTick(id);
    return true;
}

} // namespace korivano
