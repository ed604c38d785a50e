/*
 * Drives the owner's stock tab over a ProductCatalog, which it reads for lookups, and a Store,
 * which it writes for changes. It covers a product form whose fields stay as typed text, a
 * stock-addition panel, and product deletion. The helpers in the anonymous namespace turn typed
 * text into numbers: display lines read anything unreadable as 0, while blockedFields and
 * additionBlocked decide whether an action may run at all. startEdit loads a product into the form
 * and sets the editing id, which saveProduct uses to choose an update over an add; cancelEdit, a
 * successful save, or deleting that product clears both. Each write passes ownerOnly before it
 * touches the store and, on success, ends by emitting changed.
 */
#include "modules/shop/logic/ShopStock.h"

#include "core/Accounts.h"
#include "core/Barcode.h"
#include "core/DialogService.h"
#include "core/Format.h"
#include "host/Clock.h"
#include "host/DiagnosticLog.h"
#include "modules/common/logic/SearchText.h"
#include "modules/shop/logic/ProductCatalog.h"
#include "modules/shop/logic/ProductRules.h"
#include "store/BarcodeKeys.h"
#include "store/Keys.h"
#include "store/Store.h"

#include <cmath>

namespace korivano {

namespace {

const QString kOwnerOnly = QStringLiteral("Accès réservé au propriétaire.");
// Whole numbers up to this bound are exact in a double and add up without overflow.
constexpr double kLargest = 1e15;

// A number field as typed: NaN when empty or unreadable; a decimal comma reads as a point.
double typedValue(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nan("");
    // The comma is swapped before reading, so "12,5" is read as 12.5; the trimmed text is wrapped
    // as a JSON value for readNumber.
    return readNumber(toJson(QString(t).replace(QLatin1Char(','), QLatin1Char('.'))));
}

// The number the actions read: 0 when empty or unreadable.
double typedOrZero(const QString& text) {
    const double v = typedValue(text);
    // Infinities collapse to 0 as well as NaN, so a live line never carries a non-finite value
    // into its arithmetic.
    return std::isfinite(v) ? v : 0;
}

// True only for a finite whole number from minimum up to, but excluding, kLargest; with minimum 1,
// 3 passes while 2.5, 0 and 1e15 fail.
bool wholeAtLeast(double v, double minimum) {
    return std::isfinite(v) && v == std::floor(v) && v >= minimum && v < kLargest;
}

// A required number field whose 0 shows empty: a whole number of at least 1.
bool requiredWhole(const QString& text) {
    return wholeAtLeast(typedValue(text), 1);
}

// The pieces of a pack field: each change stores the number typed, 1 when empty, unreadable or 0.
double packFieldValue(const QString& text) {
    const double v = typedValue(text);
    // For example, "", "abc" and "0" give 1, "24" gives 24, and "-3" gives -3, which blockedFields
    // then rejects through wholeAtLeast.
    return std::isfinite(v) && v != 0 ? v : 1;
}

// A stored number in a form field: empty when 0, as the form shows a 0.
QString fieldText(double value) {
    // A stored 0 reloads as an empty field, so editing a product with 0 stock leaves Stock empty
    // and blockedFields marks it until a number of at least 1 is typed.
    return value == 0 ? QString() : plainDecimal(value);
}

} // namespace

// Built once, on the first call, and shared by every caller for the rest of the program.
const QStringList& ShopStock::categories() {
    static const QStringList list{QStringLiteral("Fourniture"), QStringLiteral("Consommable Info"),
                                  QStringLiteral("Bureautique"), QStringLiteral("Autre")};
    return list;
}

ShopStock::ShopStock(const AppContext& context, ProductCatalog& catalog, QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_catalog(catalog) {
    // Relays each catalogue change as changed so the live lines recompute; first, a chosen product
    // that is no longer found is dropped, so the addition lines fall back to their no-product
    // defaults.
    connect(&m_catalog, &ProductCatalog::changed, this, [this] {
        // A chosen product deleted elsewhere (a restore) leaves the addition with none.
        if (addition.productId && !m_catalog.find(*addition.productId))
            addition.productId.reset();
        Q_EMIT changed();
    });
}

// When the account is not the owner, shows the owner-only message and gives false; every caller
// stops at false before writing.
bool ShopStock::ownerOnly() {
    if (m_context.accounts.isOwner())
        return true;
    m_context.dialogs.showMessage(kOwnerOnly);
    return false;
}

QString ShopStock::formTitle() const {
    return m_editingId ? QStringLiteral("Modifier le produit") : QStringLiteral("Nouveau Produit");
}

QString ShopStock::submitLabel() const {
    return m_editingId ? QStringLiteral("Enregistrer les modifications") : QStringLiteral("Ajouter au Stock");
}

// Collects every failing field instead of stopping at the first, so the form can mark them all;
// the barcode is never checked here and is left to saveProduct. For example, a price of "1500,5"
// reads as 1500.5, is not whole, and blocks Price.
QSet<ShopStock::Field> ShopStock::blockedFields() const {
    QSet<Field> blocked;
    if (form.name.isEmpty())
        blocked.insert(Field::Name);
    if (form.category.isEmpty())
        blocked.insert(Field::Category);
    if (!requiredWhole(form.purchasePrice))
        blocked.insert(Field::PurchasePrice);
    if (!requiredWhole(form.price))
        blocked.insert(Field::Price);
    if (form.detailUnit.isEmpty())
        blocked.insert(Field::DetailUnit);
    if (form.wholesaleUnit.isEmpty())
        blocked.insert(Field::WholesaleUnit);
    // The pack count goes through packFieldValue, so unlike the other number fields an empty or 0
    // entry counts as 1 and passes.
    if (!wholeAtLeast(packFieldValue(form.unitsPerWholesale), 1))
        blocked.insert(Field::UnitsPerWholesale);
    if (!requiredWhole(form.wholesalePrice))
        blocked.insert(Field::WholesalePrice);
    if (!requiredWhole(form.stock))
        blocked.insert(Field::Stock);
    return blocked;
}

QString ShopStock::packCountLabel() const {
    const QString unit = form.wholesaleUnit.isEmpty() ? QStringLiteral("paquet") : form.wholesaleUnit;
    return QStringLiteral("Nombre de pièces dans un %1").arg(unit);
}

QString ShopStock::packPriceLabel() const {
    const QString unit = form.wholesaleUnit.isEmpty() ? QStringLiteral("paquet") : form.wholesaleUnit;
    return QStringLiteral("Prix de vente en gros par %1 (Ar)").arg(unit);
}

// Unreadable prices count as 0, so a price of "500" with an empty purchase price shows a margin of
// 500.
QString ShopStock::unitMarginLine() const {
    return QStringLiteral("Bénéfice unitaire : ") +
           formatMoney(typedOrZero(form.price) - typedOrZero(form.purchasePrice));
}

QString ShopStock::totalMarginLine() const {
    const double margin = typedOrZero(form.price) - typedOrZero(form.purchasePrice);
    // The typed stock is used as read, without flooring: price 500, purchase 300 and stock 10 give
    // 2000.
    return QStringLiteral("Bénéfice total : ") + formatMoney(margin * typedOrZero(form.stock));
}

void ShopStock::startEdit(qint64 id) {
    // An id no longer in the catalogue leaves the form and the edit mode untouched and emits
    // nothing.
    const ProductCatalog::Entry* entry = m_catalog.find(id);
    if (!entry)
        return;
    const Product& p = entry->product;
    m_editingId = id;
    form.name = p.name;
    form.category = p.category;
    form.purchasePrice = fieldText(p.purchasePrice);
    form.price = fieldText(p.price);
    form.stock = fieldText(static_cast<double>(p.stock));
    form.detailUnit = p.detailUnit;
    form.wholesaleUnit = p.wholesaleUnit;
    // Written with QString::number rather than fieldText, so the pack count is shown even when
    // piecesPerPack gives 0.
    form.unitsPerWholesale = QString::number(piecesPerPack(p));
    form.wholesalePrice = fieldText(p.wholesalePrice);
    form.barcode = p.barcode;
    Q_EMIT changed();
    Q_EMIT editStarted();
}

void ShopStock::cancelEdit() {
    m_editingId.reset();
    // Assigning {} restores the ProductForm defaults (category, units, pack count 12), not
    // all-empty fields.
    form = {};
    Q_EMIT changed();
}

bool ShopStock::saveProduct() {
    // Cleared first so that barcodeRefused reports only this attempt, including attempts stopped
    // before any barcode check.
    m_barcodeRefused = false;
    if (!blockedFields().isEmpty())
        return false; // the form shows where it blocks
    if (!ownerOnly())
        return false;
    // Names are compared through productNameKey. The edited product is skipped, so it may keep its
    // own name; when adding, m_editingId is empty, no id equals it, and every product is compared.
    const QString key = productNameKey(form.name);
    for (const ProductCatalog::Entry& e : m_catalog.products()) {
        if (e.id() != m_editingId && productNameKey(e.product.name) == key) {
            m_context.dialogs.showMessage(QStringLiteral(
                "Ce produit existe déjà dans l’inventaire. Utilisez la fenêtre AJOUT STOCK pour "
                "mettre à jour le stock existant."));
            return false;
        }
    }
    // Normalised once, so the same text is both checked and stored.
    const QString barcode = normalizedBarcode(form.barcode);
    // The format check comes before the owner lookup. A StoreError from either is logged and shown
    // as a write failure, so nothing is saved when the barcode cannot be checked.
    try {
        if (const std::optional<QString> problem = barcodeProblem(barcode)) {
            m_barcodeRefused = true;
            m_context.dialogs.showMessage(*problem);
            return false;
        }
        if (const std::optional<BarcodeOwner> owner = findBarcodeOwner(
                m_context.store, barcode, QLatin1String(table::kProducts), m_editingId.value_or(0))) {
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
    // One timestamp serves both createdAt and updatedAt when adding.
    const QString now = toIsoUtc(m_context.clock.now());
    Json fields = Json::object();
    fields[key::kName] = toJson(form.name);
    fields[key::kCategory] = toJson(form.category);
    fields[key::kPurchasePrice] = numberJson(typedOrZero(form.purchasePrice));
    fields[key::kPrice] = numberJson(typedOrZero(form.price));
    // Stock is floored and kept at 0 or above, so "12,7" stores 12 and an unreadable field stores
    // 0; the two prices are stored as read, without flooring.
    fields[key::kStock] = static_cast<qint64>(std::max(0.0, std::floor(typedOrZero(form.stock))));
    fields[key::kDetailUnit] = toJson(unitOr(form.detailUnit, QStringLiteral("Pièce")));
    fields[key::kWholesaleUnit] = toJson(unitOr(form.wholesaleUnit, QStringLiteral("Paquet")));
    // The pack count is floored and kept at 1 or above: "24,9" stores 24, and an empty entry or
    // "0" stores 1 through packFieldValue.
    fields[key::kUnitsPerWholesale] =
        static_cast<qint64>(std::max(1.0, std::floor(packFieldValue(form.unitsPerWholesale))));
    fields[key::kWholesalePrice] = numberJson(std::max(0.0, typedOrZero(form.wholesalePrice)));
    // An empty barcode adds no member; when editing, the erase step below removes any barcode the
    // record already had.
    if (!barcode.isEmpty())
        fields[key::kBarcode] = toJson(barcode);
    try {
        if (m_editingId) {
            fields[key::kUpdatedAt] = toJson(now);
            // The update, the barcode removal and the journal entry are made within one store
            // transaction; the throw below leaves it through the StoreError catch that follows.
            m_context.store.transaction([&] {
                const std::optional<Record> before =
                    m_context.store.get(table::kProducts, Json(*m_editingId));
                // A record gone since startEdit, or an update the store refuses, becomes a
                // StoreError and is reported like any other write failure.
                if (!before || !m_context.store.update(table::kProducts, Json(*m_editingId), fields))
                    throw StoreError("the product being edited no longer exists");
                // A barcode cleared in the form leaves the record without the field.
                if (barcode.isEmpty() && before->contains(key::kBarcode)) {
                    // Read back after the update, so the put writes the updated fields minus the
                    // barcode member.
                    std::optional<Record> after = m_context.store.get(table::kProducts, Json(*m_editingId));
                    after->erase(key::kBarcode);
                    m_context.store.put(table::kProducts, std::move(*after));
                }
                // A record without a stock member compares as null and is therefore always
                // journaled. For example, 10 stored and 12 saved journals "name : 10 → 12" with
                // before 10 and after 12.
                const Json& was = before->contains(key::kStock) ? (*before)[key::kStock] : Json();
                if (was != fields[key::kStock])
                    m_context.store.journal({journalActions::stockCorrection,
                                             QStringLiteral("%1 : %2 → %3")
                                                 .arg(form.name, QString::fromStdString(was.dump()),
                                                      QString::number(fields[key::kStock].get<qint64>())),
                                             table::kProducts, Json(*m_editingId),
                                             Json{{"before", was}, {"after", fields[key::kStock]}}});
            });
        } else {
            fields[key::kCreatedAt] = toJson(now);
            fields[key::kUpdatedAt] = toJson(now);
            m_context.store.add(table::kProducts, fields);
        }
    } catch (const BarcodeTakenError& e) {
        // Another counter filed the same GTIN since the check above: the
        // store refused it, as the database keeps each code once.
        m_barcodeRefused = true;
        m_context.dialogs.showMessage(barcodeTakenMessage(m_context.store, e));
        return false;
    } catch (const StoreError& e) {
        diagnosticLog::write(QStringLiteral("Enregistrement du produit impossible : ") +
                             QString::fromUtf8(e.what()));
        m_context.dialogs.showMessage(storeWriteFailed(e));
        return false;
    }
    // The edit-or-add choice reads m_editingId before it is reset just below; resetting it first
    // would always report an addition.
    m_context.dialogs.showMessage(
        m_editingId ? QStringLiteral("Produit et conditionnement gros/détail modifiés avec succès.")
                    : QStringLiteral("Produit ajouté au stock avec succès."));
    m_editingId.reset();
    form = {};
    Q_EMIT changed();
    return true;
}

QString ShopStock::additionEntry(qint64 id) const {
    const ProductCatalog::Entry* e = m_catalog.find(id);
    // Gives an empty text for an id that is no longer in the catalogue.
    return e ? QStringLiteral("%1 - stock %2").arg(e->product.name).arg(e->product.stock) : QString();
}

QString ShopStock::stockAlreadyLine() const {
    const ProductCatalog::Entry* e = addition.productId ? m_catalog.find(*addition.productId) : nullptr;
    // Shows 0 when no product is chosen or the chosen one is gone.
    return QStringLiteral("Stock déjà saisi : %1").arg(e ? e->product.stock : 0);
}

QString ShopStock::detailModeLabel() const {
    const ProductCatalog::Entry* e = addition.productId ? m_catalog.find(*addition.productId) : nullptr;
    return QStringLiteral("En ") + unitOr(e ? e->detailUnit : QString(), QStringLiteral("pièces"));
}

QString ShopStock::wholesaleModeLabel() const {
    const ProductCatalog::Entry* e = addition.productId ? m_catalog.find(*addition.productId) : nullptr;
    return QStringLiteral("En ") + unitOr(e ? e->wholesaleUnit : QString(), QStringLiteral("paquets"));
}

namespace {
// Any mode other than "wholesale" counts as detail, one piece per unit.
bool wholesaleMode(const ShopStock::StockAddition& a) {
    return a.mode == QStringLiteral("wholesale");
}
} // namespace

// Converts the typed quantity to pieces: floored, negatives read as 0, and multiplied by the pack
// size in wholesale mode. For example, 3 packs of 12 on a stock of 40 give 36 with no overflow. If
// the quantity, the pieces or the stock after adding reach kLargest, the flag is raised and 0 is
// returned.
qint64 ShopStock::addedPieces(bool* overflow) const {
    const ProductCatalog::Entry* e = addition.productId ? m_catalog.find(*addition.productId) : nullptr;
    const double q = std::max(0.0, std::floor(typedOrZero(addition.quantity)));
    // With no product chosen, the multiplier stays 1 even in wholesale mode.
    const double per = e && wholesaleMode(addition) ? static_cast<double>(piecesPerPack(e->product)) : 1;
    const double stock = e ? static_cast<double>(e->product.stock) : 0;
    const bool tooLarge = q >= kLargest || q * per >= kLargest || stock + q * per >= kLargest;
    if (overflow)
        *overflow = tooLarge;
    return tooLarge ? 0 : static_cast<qint64>(q * per);
}

// Unlike addedPieces, this does not floor the quantity, so "2,5" in detail mode shows 2.5 pieces
// while additionBlocked keeps the addition refused.
QString ShopStock::convertedLine() const {
    const ProductCatalog::Entry* e = addition.productId ? m_catalog.find(*addition.productId) : nullptr;
    const double per = e && wholesaleMode(addition) ? static_cast<double>(piecesPerPack(e->product)) : 1;
    return QStringLiteral("Ajout converti : %1 pièce(s)")
        .arg(plainDecimal(std::max(0.0, typedOrZero(addition.quantity)) * per));
}

QString ShopStock::totalAfterLine() const {
    const ProductCatalog::Entry* e = addition.productId ? m_catalog.find(*addition.productId) : nullptr;
    const double per = e && wholesaleMode(addition) ? static_cast<double>(piecesPerPack(e->product)) : 1;
    const double stock = e ? static_cast<double>(e->product.stock) : 0;
    return QStringLiteral("Total après ajout : %1 pièce(s)")
        .arg(plainDecimal(stock + std::max(0.0, typedOrZero(addition.quantity)) * per));
}

bool ShopStock::additionBlocked() const {
    const double q = typedValue(addition.quantity);
    if (addition.quantity.trimmed().isEmpty())
        return false; // not required: empty is 0
    // A negative or fractional quantity blocks; 0 passes here and is refused later by addStock
    // with its own message.
    if (!wholeAtLeast(q, 0))
        return true;
    bool overflow = false;
    // Called only for its overflow flag; the piece count is discarded.
    addedPieces(&overflow);
    return overflow;
}

bool ShopStock::addStock() {
    if (additionBlocked())
        return false;
    if (!ownerOnly())
        return false;
    // The chosen product must still be in the catalogue at the moment of writing.
    const ProductCatalog::Entry* e = addition.productId ? m_catalog.find(*addition.productId) : nullptr;
    if (!e) {
        m_context.dialogs.showMessage(QStringLiteral("Veuillez sélectionner un produit existant."));
        return false;
    }
    // Repeats addedPieces' reading of the quantity so the confirmation can show the typed count
    // beside the pieces.
    const qint64 q = static_cast<qint64>(std::max(0.0, std::floor(typedOrZero(addition.quantity))));
    if (q == 0) {
        m_context.dialogs.showMessage(
            QStringLiteral("Veuillez saisir le nombre de nouveaux produits à ajouter."));
        return false;
    }
    const bool wholesale = wholesaleMode(addition);
    const qint64 pieces = addedPieces();
    // The before value journaled below is this same catalogue stock, so the entry records exactly
    // the jump written.
    const qint64 newStock = e->product.stock + pieces;
    const QString unit = wholesale ? unitOr(e->wholesaleUnit, QStringLiteral("paquet(s)"))
                                   : unitOr(e->detailUnit, QStringLiteral("pièce(s)"));
    const qint64 id = e->id();
    try {
        // The new stock, updatedAt and the stockCorrection journal entry are written within one
        // transaction.
        m_context.store.transaction([&] {
            m_context.store.update(
                table::kProducts, Json(id),
                Json{{key::kStock, newStock}, {key::kUpdatedAt, toJson(toIsoUtc(m_context.clock.now()))}});
            m_context.store.journal(
                {journalActions::stockCorrection,
                 QStringLiteral("%1 : %2 → %3").arg(e->product.name).arg(e->product.stock).arg(newStock),
                 table::kProducts, Json(id), Json{{"before", e->product.stock}, {"after", newStock}}});
        });
    } catch (const StoreError& err) {
        diagnosticLog::write(QStringLiteral("Ajout de stock impossible : ") + QString::fromUtf8(err.what()));
        m_context.dialogs.showMessage(storeWriteFailed(err));
        return false;
    }
    // Cleared only after a successful write, which also resets the mode to detail. The message
    // then uses values computed earlier, e.g. "3 paquet(s) = 36 pièce(s)".
    addition = {};
    Q_EMIT changed();
    m_context.dialogs.showMessage(
        QStringLiteral("Ajout stock confirmé : %1 %2 = %3 pièce(s). Nouveau stock : %4 pièce(s).")
            .arg(q)
            .arg(unit)
            .arg(pieces)
            .arg(newStock));
    return true;
}

QString ShopStock::inventoryMarginLine() const {
    return QStringLiteral("Bénéfice total inventaire : ") + formatMoney(m_catalog.totalMargin());
}

// The owner check comes before the confirmation, so a non-owner is never asked.
bool ShopStock::deleteProduct(qint64 id) {
    if (!ownerOnly())
        return false;
    if (!m_context.dialogs.askConfirmation(QStringLiteral("Voulez-vous vraiment supprimer ce produit ?")))
        return false;
    try {
        m_context.store.remove(table::kProducts, Json(id));
    } catch (const StoreError& e) {
        diagnosticLog::write(QStringLiteral("Suppression du produit impossible : ") +
                             QString::fromUtf8(e.what()));
        m_context.dialogs.showMessage(storeWriteFailed(e));
        return false;
    }
    // The form no longer edits a product that is gone.
    if (m_editingId == id) {
        m_editingId.reset();
        form = {};
    }
    // The addition also loses a deleted product, so its lines fall back to having no product.
    if (addition.productId == id)
        addition.productId.reset();
    // productDeleted is emitted before changed, with the form and addition already cleared.
    Q_EMIT productDeleted(id);
    Q_EMIT changed();
    m_context.dialogs.showMessage(QStringLiteral("Produit supprimé avec succès."));
    return true;
}

} // namespace korivano
