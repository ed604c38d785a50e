/*
 * Shows and saves this computer's printing choices: the two printers, printing after each sale,
 * and the number of invoice copies. reloadPrinters fills the widgets from localConfig and the
 * print service while m_loading is set, so the signals raised by filling do not save. After that,
 * any widget change runs save. save stores all four choices and journals a line that
 * printChoicesChange builds from the values before and after.
 */
#include "settings/PrintSettingsCard.h"

#include "core/DialogService.h"
#include "host/DiagnosticLog.h"
#include "modules/common/PanelParts.h"
#include "store/Store.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace korivano {

namespace {

const QString kInvoicePrinterLabel = QStringLiteral("Imprimante des factures et tickets de caisse");
const QString kSheetPrinterLabel = QStringLiteral("Imprimante des documents A4");
const QString kAfterSaleLabel = QStringLiteral("Imprimer directement après chaque vente");
const QString kCopiesLabel = QStringLiteral("Nombre d’exemplaires des factures");

// An empty printer name stands for the system default, both in the stored choice and in the
// journal text.
QString printerText(const QString& name) {
    return name.isEmpty() ? QStringLiteral("imprimante par défaut du système") : name;
}

QString yesNo(bool value) {
    return value ? QStringLiteral("oui") : QStringLiteral("non");
}

// Takes only the fields where s differs from other, with s's values. Called both ways round, it
// gives the before and after halves of the journal details.
Json choicesJson(const PrintSettings& s, const PrintSettings& other) {
    Json out = Json::object();
    if (s.printer != other.printer)
        out["printer"] = s.printer.toStdString();
    if (s.sheetPrinter != other.sheetPrinter)
        out["sheetPrinter"] = s.sheetPrinter.toStdString();
    if (s.printAfterSale != other.printAfterSale)
        out["printAfterSale"] = s.printAfterSale;
    if (s.copies != other.copies)
        out["copies"] = s.copies;
    return out;
}

} // namespace

// Adds one part per field whose shown text differs. For example, copies going from 1 to 2 gives
// "Impression sur cet ordinateur · Nombre d’exemplaires des factures : 1 → 2". The result is empty
// when nothing changed, and save then journals nothing.
QString printChoicesChange(const PrintSettings& before, const PrintSettings& after) {
    QStringList parts;
    auto add = [&](const QString& label, const QString& from, const QString& to) {
        if (from != to)
            parts << QStringLiteral("%1 : %2 → %3").arg(label, from, to);
    };
    add(kInvoicePrinterLabel, printerText(before.printer), printerText(after.printer));
    add(kSheetPrinterLabel, printerText(before.sheetPrinter), printerText(after.sheetPrinter));
    add(kAfterSaleLabel, yesNo(before.printAfterSale), yesNo(after.printAfterSale));
    add(kCopiesLabel, QString::number(before.copies), QString::number(after.copies));
    if (parts.isEmpty())
        return {};
    return QStringLiteral("Impression sur cet ordinateur · ") + parts.join(QStringLiteral(" · "));
}

PrintSettingsCard::PrintSettingsCard(DialogService& dialogs, Store& store, QWidget* parent)
    : QFrame(parent)
    , m_dialogs(dialogs)
    , m_store(store) {
    setObjectName(QStringLiteral("panelCard"));
    setProperty("saleCard", true); // its fields look like the other cards' fields
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 18, 22, 18);
    layout->setSpacing(10);
    layout->addWidget(panelParts::title(QStringLiteral("Impression"), this));
    layout->addWidget(panelParts::text(
        QStringLiteral("Ces choix restent sur cet ordinateur : les sauvegardes ne les emportent pas."),
        this));
    layout->addWidget(panelParts::caption(kInvoicePrinterLabel, this));
    m_printer = new QComboBox(this);
    m_printer->setObjectName(QStringLiteral("invoicePrinter"));
    layout->addWidget(m_printer);
    layout->addWidget(panelParts::caption(kSheetPrinterLabel, this));
    auto* sheetNote = panelParts::text(
        QStringLiteral("Rapport comptable, rapport de la période et fiche de réapprovisionnement."), this);
    sheetNote->setWordWrap(true);
    layout->addWidget(sheetNote);
    m_sheetPrinter = new QComboBox(this);
    m_sheetPrinter->setObjectName(QStringLiteral("sheetPrinter"));
    layout->addWidget(m_sheetPrinter);
    m_afterSale = new QCheckBox(kAfterSaleLabel, this);
    m_afterSale->setObjectName(QStringLiteral("printAfterSale"));
    layout->addWidget(m_afterSale);
    auto* copiesRow = new QHBoxLayout;
    copiesRow->addWidget(panelParts::caption(kCopiesLabel, this));
    m_copies = new QSpinBox(this);
    m_copies->setObjectName(QStringLiteral("printCopies"));
    // A stored value outside 1 to 3 is clamped by the spin box when shown.
    m_copies->setRange(1, 3);
    copiesRow->addWidget(m_copies);
    copiesRow->addStretch(1);
    layout->addLayout(copiesRow);

    // The widgets are filled before the signals are connected, so the first load does not run
    // save.
    reloadPrinters();
    connect(m_printer, &QComboBox::currentIndexChanged, this, &PrintSettingsCard::save);
    connect(m_sheetPrinter, &QComboBox::currentIndexChanged, this, &PrintSettingsCard::save);
    connect(m_afterSale, &QCheckBox::toggled, this, &PrintSettingsCard::save);
    connect(m_copies, &QSpinBox::valueChanged, this, &PrintSettingsCard::save);
}

void PrintSettingsCard::fillPrinters(QComboBox* box, const std::optional<QStringList>& names,
                                     const QString& fallback, const QString& chosen) {
    // Clearing and adding items move the current index and emit currentIndexChanged. save ignores
    // these because reloadPrinters has set m_loading.
    box->clear();
    if (!names) {
        // No list from the service, or an empty list, each give one entry whose data is empty.
        // Saving from that entry therefore stores the system default.
        box->addItem(printMessages::serviceDown, QString());
    } else if (names->isEmpty()) {
        box->addItem(printMessages::noPrinter, QString());
    } else {
        // The first entry follows the system's default wherever it changes.
        box->addItem(fallback.isEmpty()
                         ? QStringLiteral("Imprimante par défaut du système")
                         : QStringLiteral("Imprimante par défaut du système (%1)").arg(fallback),
                     QString());
        for (const QString& name : *names)
            box->addItem(name, name);
    }
    // A printer chosen earlier and removed since stays shown, so that the choice is not lost silently.
    int at = box->findData(chosen);
    if (at < 0) {
        // When the list is known, the missing name is marked as not installed; when the service
        // gave no list, it is shown without the mark.
        box->addItem(names ? QStringLiteral("%1 (non installée)").arg(chosen) : chosen, chosen);
        at = box->count() - 1;
    }
    box->setCurrentIndex(at);
}

void PrintSettingsCard::reloadPrinters() {
    m_loading = true;
    const PrintSettings settings = localConfig::printSettings();
    PrintService& service = printService();
    const std::optional<QStringList> names = service.printers();
    // The default printer is queried only when there are printers to list.
    const QString fallback = names && !names->isEmpty() ? service.defaultPrinter() : QString();
    fillPrinters(m_printer, names, fallback, settings.printer);
    fillPrinters(m_sheetPrinter, names, fallback, settings.sheetPrinter);
    m_afterSale->setChecked(settings.printAfterSale);
    m_copies->setValue(settings.copies);
    m_loading = false;
}

// Reads all four choices from the widgets, not just the one that changed. The first entry's empty
// data is stored as the system default.
void PrintSettingsCard::save() {
    if (m_loading)
        return;
    const PrintSettings before = localConfig::printSettings();
    PrintSettings settings;
    settings.printer = m_printer->currentData().toString();
    settings.sheetPrinter = m_sheetPrinter->currentData().toString();
    settings.printAfterSale = m_afterSale->isChecked();
    settings.copies = m_copies->value();
    // When the choices cannot be stored, nothing is journaled.
    if (!localConfig::savePrintSettings(settings)) {
        m_dialogs.showMessage(
            QStringLiteral("Les choix d’impression n’ont pas pu être enregistrés sur cet ordinateur."));
        return;
    }
    const QString change = printChoicesChange(before, settings);
    if (change.isEmpty())
        return;
    Json details = Json::object();
    // before holds only the old values of the changed fields, and after holds their new values.
    details["before"] = choicesJson(before, settings);
    details["after"] = choicesJson(settings, before);
    try {
        // The choice is this machine's and already in force; a journal that
        // cannot be written is only logged.
        m_store.journal({journalActions::settingsChange, change, {}, {}, std::move(details)});
    } catch (const StoreError& e) {
        diagnosticLog::write(QStringLiteral("The change of the printing choices could not be journaled: ") +
                             QString::fromUtf8(e.what()));
    }
}

} // namespace korivano
