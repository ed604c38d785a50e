#pragma once

#include <QSet>
#include <QString>

#include <optional>

namespace korivano {

class Store;

// A barcode as the product form, the add-media dialog and the list import take
// it: the text trimmed; a code of 8, 12 or 13 digits (EAN-8, UPC-A, EAN-13)
// must carry its right check digit, any other text (Code 128 labels…) is kept
// as typed. Empty means "no barcode".
QString normalizedBarcode(const QString& text);
// True for 8, 12 or 13 digits whose last one is the check digit of the others.
bool hasValidCheckDigit(const QString& digits);
// The refusal of a barcode, or nothing when it may be stored.
std::optional<QString> barcodeProblem(const QString& text);

// A search text that a scanner may have typed: no blank inside and at least
// one digit. Enter on any other text stays a plain search.
bool looksLikeBarcode(const QString& text);

// Who holds a barcode already: the table (products or medias) and the key.
struct BarcodeOwner {
    QString table;
    qint64 id = 0;
};
// The product or media other than (exceptTable, exceptId) whose stored barcode
// equals code. Throws StoreError when the store cannot be read.
std::optional<BarcodeOwner> findBarcodeOwner(Store& store, const QString& code,
                                             const QString& exceptTable = {}, qint64 exceptId = 0);
// Every barcode stored on a product or a media.
QSet<QString> storedBarcodes(Store& store);
// "Ce code-barres est déjà utilisé par …": the refusal of a barcode already held.
QString barcodeTakenMessage(Store& store, const BarcodeOwner& owner);

namespace barcodeMessages {
inline const QString wrongCheckDigit =
    QStringLiteral("Code-barres refusé : le chiffre de contrôle ne correspond pas (EAN-13, EAN-8 ou UPC-A).");
// {code}: the scanned text.
inline const QString noArticle = QStringLiteral("Aucun article pour le code-barres %1.");
} // namespace barcodeMessages

} // namespace korivano
