#pragma once

#include "core/AppContext.h"
#include "modules/accounting/logic/PeriodFigures.h"

#include <QObject>

namespace korivano {

namespace periodMessages {
inline const QString csvSaved = QStringLiteral("Chiffres de la période exportés en CSV :");
inline const QString csvFailed = QStringLiteral("Les chiffres de la période n’ont pas pu être exportés.");
} // namespace periodMessages

// The chosen period of the accounting screen and its figures, read again after
// every write to the transactions or the expenses and at every new choice.
class PeriodSelection : public QObject {
    Q_OBJECT
public:
    explicit PeriodSelection(const AppContext& context, QObject* parent = nullptr);

    PeriodKind kind() const { return m_kind; }
    void choose(PeriodKind kind);
    // The two dates of "Période personnalisée"; chooses it.
    void setCustom(const QDate& from, const QDate& to);
    QDate customFrom() const { return m_from; }
    QDate customTo() const { return m_to; }

    const PeriodFigures& figures() const { return m_figures; }
    // The last read failed: the figures are empty and the screen says so.
    bool readFailed() const { return m_readFailed; }

    // "Exporter CSV": the figures into the download folder, with the path written.
    bool exportCsv();
    // "Exporter PDF": the accounting report limited to the period's days.
    void exportPdf();
    // "Imprimer": the same report on the printer of A4 documents.
    void printPdf();

Q_SIGNALS:
    void changed();

private:
    void recompute();

    AppContext m_context;
    PeriodKind m_kind = PeriodKind::ThisMonth;
    QDate m_from;
    QDate m_to;
    PeriodFigures m_figures;
    bool m_readFailed = false;
};

} // namespace korivano
