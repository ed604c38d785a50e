#pragma once

#include "documents/PdfSave.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <vector>

namespace korivano {

class Store;

// A product the dashboard counts as a low-stock alert (fewer than 5 pieces).
struct LowStockProduct {
    qint64 id = 0;
    QString name;
    QString stockText; // "3 Pièce"
    QString packText;  // "0 Paquet + 3 reste"
    QString lastSale;  // the newest sale's instant as stored; empty when never sold
};

// The alerts in the catalogue's order of names. A sale names a product by its
// name and unit at the time of the sale, so that is how its last sale is
// found. Throws StoreError.
std::vector<LowStockProduct> readLowStock(Store& store);

// The A4 reorder sheet: the products with their stock, their last sale and an
// empty column for the quantity to order. Throws PdfError.
QByteArray buildReorderSheetPdf(const std::vector<LowStockProduct>& products, const QString& companyName,
                                const QDateTime& now);
// "Reapprovisionnement_yyyyMMdd_HHmm.pdf" in local time.
QString reorderSheetFileName(const QDateTime& now);

// The sheet names itself in its save flow and when printed.
inline const DocumentTexts reorderSheetTexts{
    QStringLiteral("Choisir l’emplacement de la fiche de réapprovisionnement"),
    QStringLiteral(
        "Enregistrement de la fiche de réapprovisionnement annulé : aucun emplacement n’a été choisi."),
    QStringLiteral("Fiche de réapprovisionnement générée :"),
    QStringLiteral(
        "La boîte de dialogue d’enregistrement de l’application n’a pas pu enregistrer la fiche de "
        "réapprovisionnement."),
    QStringLiteral("Fiche de réapprovisionnement envoyée à l’imprimante %1.")};

} // namespace korivano
