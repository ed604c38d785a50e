/*
 * Keeps the shared media catalogue in memory: rows read from the store are sorted by French
 * collation of their titles and indexed by id and by barcode keys, and active rental counts per
 * media are kept beside them. Two ObservedQuery objects tie the media table to reloadRows and the
 * rentals table to reloadCounts, each emitting its signal when done. The searches return index
 * lists into the sorted rows by matching precomputed lower-cased text. The add-media form passes
 * formProblem, the owner check, an identity-key duplicate check and the barcode checks before the
 * store write.
 */
#include "modules/media/logic/MediaCatalog.h"

#include "core/Accounts.h"
#include "core/Barcode.h"
#include "core/DialogService.h"
#include "host/DataUrl.h"
#include "host/DiagnosticLog.h"
#include "host/HostServices.h"
#include "modules/common/logic/SearchText.h"
#include "modules/media/logic/MediaIdentity.h"
#include "store/BarcodeKeys.h"
#include "store/Keys.h"
#include "store/ObservedQuery.h"
#include "store/Records.h"
#include "store/Store.h"
#include "store/queries/Media.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <numeric>

namespace korivano {

namespace {

const QString kOwnerOnly = QStringLiteral("Accès réservé au propriétaire.");

// A number field becomes its plainDecimal text. An absent field, or one of any other type, gives
// the empty text.
QString rawText(const Json& record, const char* field) {
    const auto it = record.find(field);
    if (it == record.end())
        return {};
    if (it->is_string())
        return toQString(*it);
    if (it->is_number())
        return plainDecimal(it->get<double>());
    return {};
}

MediaRow rowFromRecord(qint64 id, const Json& record, std::optional<bool> hasPoster) {
    MediaRow row;
    row.id = id;
    row.title = rawText(record, key::kTitle);
    row.category = rawText(record, key::kCategory);
    row.language = rawText(record, key::kLanguage).trimmed();
    const Media media = Media::fromJson(record); // the readers' number rules and sale-price fallback
    // A price that is not finite becomes 0, so the search text and the cards always show a number.
    row.rentalPrice = std::isfinite(media.rentalPrice) ? media.rentalPrice : 0;
    row.salePrice = std::isfinite(media.salePrice) ? media.salePrice : 0;
    // The poster flag from the query wins when given; otherwise a non-empty stored poster text
    // decides.
    row.hasPoster = hasPoster ? *hasPoster : !media.posterBase64.isEmpty();
    row.barcode = media.barcode;
    const QString common =
        row.title + QLatin1Char(' ') + row.category + QLatin1Char(' ') + row.language + QLatin1Char(' ');
    // The searches find a media by its barcode too.
    const QString code = row.barcode.isEmpty() ? QString() : QLatin1Char(' ') + row.barcode;
    // Lower-cased once per reading, so a search only lower-cases its query: "Le Roi", "Film" and
    // "FR" give a text starting "le roi film fr ".
    row.rentalText = (common + plainDecimal(row.rentalPrice) + code).toLower();
    row.saleText = (common + plainDecimal(row.salePrice) + code).toLower();
    return row;
}

std::vector<MediaRow> readCatalogue(Store& store) {
    std::vector<MediaRow> rows;
    // The fields a card needs come before the poster in every record this
    // program writes; then the poster's megabytes are never read to open the catalogue.
    queries::mediaCards(store,
                        {key::kTitle, key::kCategory, key::kLanguage, key::kRentalPrice, key::kSalePrice},
                        [&rows](qint64 id, const Json& record, std::optional<bool> poster) {
                            // Called once for each media record the query reads.
                            rows.push_back(rowFromRecord(id, record, poster));
                        });
    return rows;
}

} // namespace

QString mediaDetail(const QString& category, const QString& language, const QString& noLanguage) {
    return category + QStringLiteral(" · ") + (language.isEmpty() ? noLanguage : language);
}

MediaCatalog::MediaCatalog(const AppContext& context, QObject* parent)
    : QObject(parent)
    , m_context(context) {
    // Parented to this, so the observers live exactly as long as the catalogue.
    new ObservedQuery(
        m_context.store, {QLatin1String(table::kMedias)}, [this] { reloadRows(); }, this);
    new ObservedQuery(
        m_context.store, {QLatin1String(table::kRentals)}, [this] { reloadCounts(); }, this);
}

void MediaCatalog::reloadRows() {
    std::vector<MediaRow> rows;
    // On a store error rows stays empty, so the catalogue is cleared and rowsChanged is still
    // emitted.
    try {
        rows = readCatalogue(m_context.store);
    } catch (const StoreError& e) {
        diagnosticLog::write(QStringLiteral("Lecture du catalogue média impossible : ") +
                             QString::fromUtf8(e.what()));
    }
    // Sort keys once per reading: a comparison of keys is a plain byte comparison.
    QCollator collator{QLocale(QLocale::French)};
    std::vector<QCollatorSortKey> keys;
    keys.reserve(rows.size());
    for (const MediaRow& r : rows)
        keys.push_back(collator.sortKey(r.title));
    std::vector<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    // A stable sort, so titles with equal keys keep the order the store gave them.
    std::stable_sort(order.begin(), order.end(),
                     [&keys](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
    m_rows.clear();
    m_rows.reserve(rows.size());
    m_indexById.clear();
    m_byBarcode.clear();
    for (int i : order) {
        // The index recorded is the row's position once pushed, that is m_rows.size() before the
        // push.
        m_indexById.insert(rows[size_t(i)].id, static_cast<int>(m_rows.size()));
        // Filed under the GTIN it stands for, as the store compares codes.
        for (const QString& k : barcodeKeysOf(rows[size_t(i)].barcode))
            m_byBarcode.insert(k, static_cast<int>(m_rows.size()));
        m_rows.push_back(std::move(rows[size_t(i)]));
    }
    Q_EMIT rowsChanged();
}

void MediaCatalog::reloadCounts() {
    // Cleared first, so a failed reading leaves every count at 0 rather than stale values.
    m_copiesOut.clear();
    m_activeRentals = 0;
    try {
        queries::activeRentalsByMedia(m_context.store, [this](const queries::Cell& mediaId, qint64 count) {
            const int n = static_cast<int>(count);
            m_activeRentals += n;
            // A media cell that keyOf cannot read still counts toward the total, but under no
            // media.
            if (const std::optional<qint64> id = queries::keyOf(mediaId))
                m_copiesOut.insert(*id, n);
        });
    } catch (const StoreError& e) {
        diagnosticLog::write(QStringLiteral("Lecture des locations impossible : ") +
                             QString::fromUtf8(e.what()));
    }
    Q_EMIT countsChanged();
}

const MediaRow* MediaCatalog::find(qint64 id) const {
    const auto it = m_indexById.constFind(id);
    // The pointer stays valid only until the next reloadRows rebuilds m_rows.
    return it == m_indexById.cend() ? nullptr : &m_rows[size_t(*it)];
}

const MediaRow* MediaCatalog::scanned(const QString& code) const {
    // Each key derived from the scanned code is tried in turn; the first one filed wins.
    for (const QString& k : barcodeKeysOf(code))
        if (const auto it = m_byBarcode.constFind(k); it != m_byBarcode.constEnd())
            return &m_rows[size_t(*it)];
    return nullptr;
}

std::vector<int> MediaCatalog::rentalView(const QString& search) const {
    // A plain substring match on the lower-cased text. An empty search keeps every row in title
    // order.
    const QString query = search.toLower();
    std::vector<int> out;
    out.reserve(m_rows.size());
    for (int i = 0; i < static_cast<int>(m_rows.size()); ++i)
        if (query.isEmpty() || m_rows[size_t(i)].rentalText.contains(query))
            out.push_back(i);
    return out;
}

std::vector<int> MediaCatalog::saleView(const QString& search) const {
    const QString query = search.toLower();
    std::vector<int> out;
    out.reserve(m_rows.size());
    for (int i = 0; i < static_cast<int>(m_rows.size()); ++i)
        if (query.isEmpty() || m_rows[size_t(i)].saleText.contains(query))
            out.push_back(i);
    return out;
}

// Read from the store on each call. On a store error the failure is logged and the empty text
// returned.
QString MediaCatalog::posterData(qint64 id) const {
    try {
        return queries::mediaPoster(m_context.store, id);
    } catch (const StoreError& e) {
        diagnosticLog::write(QStringLiteral("Lecture d’une affiche impossible : ") +
                             QString::fromUtf8(e.what()));
    }
    return {};
}

namespace {
// A whole number of at least 1, as the price fields take it (0 shows empty and counts as missing).
bool wholePrice(const QString& text) {
    bool ok = false;
    // " 7 " passes once trimmed; "0", "-3", "12.5" and "" fail.
    const qlonglong value = text.trimmed().toLongLong(&ok);
    return ok && value >= 1;
}
} // namespace

MediaCatalog::FormField MediaCatalog::formProblem() const {
    // The checks run in the form's order, so the first blocking field is the one reported.
    if (form.title.isEmpty())
        return FormField::Title;
    if (form.language.trimmed().isEmpty())
        return FormField::Language;
    if (!wholePrice(form.rentalPrice))
        return FormField::RentalPrice;
    if (!wholePrice(form.salePrice))
        return FormField::SalePrice;
    return FormField::None;
}

bool MediaCatalog::loadPoster() {
    OpenDialogOptions options;
    options.title = QStringLiteral("Choisir une image");
    options.filters = {{QStringLiteral("Images JPG/PNG"),
                        {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg")}}};
    const HostServices::DialogResult chosen = m_context.host.openDialog(options);
    // A cancelled dialog gives false with no message and leaves the form as it was.
    if (!chosen.path)
        return false;
    QString error;
    const std::optional<QString> dataUrl = readFileAsDataUrl(*chosen.path, &error);
    if (!dataUrl) {
        diagnosticLog::write(QStringLiteral("Affiche illisible : ") + error);
        return false;
    }
    form.posterBase64 = *dataUrl;
    Q_EMIT formChanged();
    m_context.dialogs.showMessage(QStringLiteral("Affiche chargée avec succès."));
    return true;
}

bool MediaCatalog::addMedia() {
    // Reset first, so the flag only reports this attempt.
    m_barcodeRefused = false;
    if (formProblem() != FormField::None)
        return false;
    if (!m_context.accounts.isOwner()) {
        m_context.dialogs.showMessage(kOwnerOnly);
        return false;
    }
    // Compared with the rows in memory through the same key as imports: titles and languages
    // folded, category exact. "Amélie " and "amelie" therefore collide.
    const QString key = mediaIdentityKey(form.title, form.category, form.language);
    for (const MediaRow& r : m_rows) {
        if (mediaIdentityKey(r.title, r.category, r.language) == key) {
            m_context.dialogs.showMessage(
                QStringLiteral("Ce titre existe déjà dans le catalogue partagé. Il est automatiquement "
                               "disponible dans Location et Vente."));
            return false;
        }
    }
    // The barcode is normalized once, and that form is both checked and stored.
    const QString barcode = normalizedBarcode(form.barcode);
    try {
        if (const std::optional<QString> problem = barcodeProblem(barcode)) {
            m_barcodeRefused = true;
            m_context.dialogs.showMessage(*problem);
            return false;
        }
        // The store is asked, since the barcode may belong to a stored product as well as to a
        // media.
        if (const std::optional<BarcodeOwner> owner = findBarcodeOwner(m_context.store, barcode)) {
            m_barcodeRefused = true;
            m_context.dialogs.showMessage(barcodeTakenMessage(m_context.store, *owner));
            return false;
        }
    } catch (const StoreError& e) {
        diagnosticLog::write(QStringLiteral("Vérification du code-barres impossible : ") +
                             QString::fromUtf8(e.what()));
        m_context.dialogs.showMessage(storeWriteFailed(e));
        return false;
    }
    Media media;
    media.barcode = barcode;
    media.title = form.title;
    media.category = form.category;
    media.language = form.language.trimmed();
    // The texts passed wholePrice, so each converts to a whole number of at least 1.
    media.rentalPrice = form.rentalPrice.trimmed().toDouble();
    media.salePrice = form.salePrice.trimmed().toDouble();
    media.isAvailable = true;
    media.posterBase64 = form.posterBase64;
    try {
        m_context.store.add(table::kMedias, media.toJson());
    } catch (const BarcodeTakenError& e) {
        // Another counter filed the same GTIN since the check above.
        m_barcodeRefused = true;
        m_context.dialogs.showMessage(barcodeTakenMessage(m_context.store, e));
        return false;
    } catch (const StoreError& e) {
        diagnosticLog::write(QStringLiteral("Ajout du média impossible : ") + QString::fromUtf8(e.what()));
        m_context.dialogs.showMessage(storeWriteFailed(e));
        return false;
    }
    // The form goes back to its defaults only after a successful write; any refusal keeps what was
    // typed.
    form = {};
    Q_EMIT formChanged();
    m_context.dialogs.showMessage(QStringLiteral("Média ajouté au catalogue partagé Location et Vente."));
    return true;
}

} // namespace korivano
