#pragma once

#include <QSet>
#include <QString>

#include <optional>

namespace korivano {

class Store;
class BarcodeTakenError;

// A barcode as the product form, the add-media dialog, the list import and a
// restore take it: the text trimmed, printable, at most kMaxBarcodeLength
// characters, its digits ASCII ones; a code of 8, 12 or 13 digits must carry
// its right check digit (EAN-8 or UPC-E, UPC-A, EAN-13); any other text
// (Code 128 labels…) is kept as typed. Empty means "no barcode".
// Codes are compared as the GTIN they stand for (store/BarcodeKeys.h).
QString normalizedBarcode(const QString& text);
// True for 8, 12 or 13 ASCII digits whose last one is the check digit of the
// others; 8 digits may also be right as a UPC-E.
bool hasValidCheckDigit(const QString& digits);
// The refusal of a barcode, or nothing when it may be stored.
std::optional<QString> barcodeProblem(const QString& text);
// Real codes (GS1-128 with its data, long Code 128 labels) stay below this.
inline constexpr qsizetype kMaxBarcodeLength = 48;

// A search text that a scanner may have typed: no blank inside and at least
// one ASCII digit. Enter on any other text stays a plain search.
bool looksLikeBarcode(const QString& text);

// Who holds a barcode already: the table (products or medias) and the key.
struct BarcodeOwner {
    QString table;
    qint64 id = 0;
};
// The product or media other than (exceptTable, exceptId) whose stored barcode
// stands for the same GTIN as code (the same text for other codes). Throws
// StoreError when the store cannot be read.
std::optional<BarcodeOwner> findBarcodeOwner(Store& store, const QString& code,
                                             const QString& exceptTable = {}, qint64 exceptId = 0);
// The keys under which the codes stored on products and media are filed
// (store/BarcodeKeys.h).
QSet<QString> storedBarcodeKeys(Store& store);
// The keys of one code: code and a stored one are the same when their keys meet.
QSet<QString> barcodeKeysOf(const QString& code);
// "Ce code-barres est déjà utilisé par …": the refusal of a barcode already held.
QString barcodeTakenMessage(Store& store, const BarcodeOwner& owner);
// The same for a write the store refused (another counter filed the code
// meanwhile); never throws.
QString barcodeTakenMessage(Store& store, const BarcodeTakenError& refusal);
// "le produit « Stylo »", "le média « Titanic »".
QString barcodeOwnerLabel(const QString& table, const QString& name);

namespace barcodeMessages {
inline const QString wrongCheckDigit = QStringLiteral(
    "Code-barres refusé : le chiffre de contrôle ne correspond pas à un code EAN-13, EAN-8, UPC-A ou UPC-E.");
inline const QString tooLong = QStringLiteral("Code-barres refusé : 48 caractères au plus.");
inline const QString notPrintable = QStringLiteral(
    "Code-barres refusé : il contient un caractère invisible ou de commande, comme un retour à la ligne ou "
    "une tabulation.");
inline const QString otherDigits =
    QStringLiteral("Code-barres refusé : seuls les chiffres de 0 à 9 sont acceptés.");
// {code}: the scanned text.
inline const QString noArticle = QStringLiteral("Aucun article pour le code-barres %1.");
} // namespace barcodeMessages

} // namespace korivano
