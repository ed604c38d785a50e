#pragma once

#include "documents/PdfSave.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace korivano {

class Clock;
class DialogService;
class HostServices;
class Store;

namespace reportMessages {
inline const QString saved = QStringLiteral("Rapport comptable PDF généré avec succès :");
inline const QString downloaded = QStringLiteral("Rapport comptable PDF généré avec succès.");
inline const QString dialogFailed = QStringLiteral(
    "La boîte de dialogue d’enregistrement de l’application n’a pas pu enregistrer le rapport comptable.");
inline const QString browserMode =
    QStringLiteral("Mode navigateur : le rapport PDF sera enregistré avec le nom suivant :");
inline const QString buildFailed = QStringLiteral("Le rapport comptable PDF n’a pas pu être généré.");
} // namespace reportMessages

// The report of a chosen period names itself in its save flow and when printed.
inline const DocumentTexts periodReportTexts{
    QStringLiteral("Choisir l’emplacement du rapport de la période"),
    QStringLiteral("Enregistrement du rapport de la période annulé : aucun emplacement n’a été choisi."),
    QStringLiteral("Rapport de la période PDF généré avec succès :"),
    QStringLiteral("La boîte de dialogue d’enregistrement de l’application n’a pas pu enregistrer le rapport "
                   "de la période."),
    QStringLiteral("Rapport de la période envoyé à l’imprimante %1.")};

// A report limited to the records dated in [from, to): a period's local days.
struct ReportRange {
    QDateTime from;
    QDateTime to;
    QString title; // under the company's name, in place of "Rapport Comptable Complet"
};

// "Rapport_Comptable_yyyyMMdd_HHmm.pdf" in local time.
QString accountingReportFileName(const QDateTime& now);

// The report over the whole database: totals, then every transaction and every
// expense in key order. Each row is read once and kept as its encoded cell texts
// (a few tens of bytes), which size the columns and are then drawn; pages are
// compressed as they are finished. Throws PdfError or StoreError.
QByteArray buildAccountingReportPdf(Store& store, const QDateTime& now, const ReportRange* range = nullptr);

// The "Export PDF" action of the accounting screen: builds the report and saves
// it through the native flow or the download fallback, with their messages.
// toPrinter: its "Imprimer" sends it to the printer of A4 documents instead
// (nothing happens without one; a failed print goes on to the save flow). A
// period's report (range set) takes the period's own texts.
void generateAccountingReport(Store& store, HostServices& host, DialogService& dialogs, const Clock& clock,
                              const ReportRange* range = nullptr, bool toPrinter = false);

} // namespace korivano
