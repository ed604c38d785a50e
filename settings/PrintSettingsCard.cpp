#include "settings/PrintSettingsCard.h"

#include "core/DialogService.h"
#include "host/Printing.h"
#include "modules/common/PanelParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrinterInfo>
#include <QSpinBox>
#include <QVBoxLayout>

namespace korivano {

PrintSettingsCard::PrintSettingsCard(DialogService& dialogs, QWidget* parent)
    : QFrame(parent)
    , m_dialogs(dialogs) {
    setObjectName(QStringLiteral("panelCard"));
    setProperty("saleCard", true); // its fields look like the other cards' fields
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 18, 22, 18);
    layout->setSpacing(10);
    layout->addWidget(panelParts::title(QStringLiteral("Impression"), this));
    layout->addWidget(panelParts::text(
        QStringLiteral("Ces choix restent sur cet ordinateur : les sauvegardes ne les emportent pas."),
        this));
    layout->addWidget(panelParts::caption(QStringLiteral("Imprimante des factures"), this));
    m_printer = new QComboBox(this);
    m_printer->setObjectName(QStringLiteral("invoicePrinter"));
    layout->addWidget(m_printer);
    m_afterSale = new QCheckBox(QStringLiteral("Imprimer directement après chaque vente"), this);
    m_afterSale->setObjectName(QStringLiteral("printAfterSale"));
    layout->addWidget(m_afterSale);
    auto* copiesRow = new QHBoxLayout;
    copiesRow->addWidget(panelParts::caption(QStringLiteral("Nombre d’exemplaires"), this));
    m_copies = new QSpinBox(this);
    m_copies->setObjectName(QStringLiteral("printCopies"));
    m_copies->setRange(1, 3);
    copiesRow->addWidget(m_copies);
    copiesRow->addStretch(1);
    layout->addLayout(copiesRow);

    reloadPrinters();
    connect(m_printer, &QComboBox::currentIndexChanged, this, &PrintSettingsCard::save);
    connect(m_afterSale, &QCheckBox::toggled, this, &PrintSettingsCard::save);
    connect(m_copies, &QSpinBox::valueChanged, this, &PrintSettingsCard::save);
}

void PrintSettingsCard::reloadPrinters() {
    m_loading = true;
    const PrintSettings settings = localConfig::printSettings();
    m_printer->clear();
    const QStringList names = QPrinterInfo::availablePrinterNames();
    if (names.isEmpty()) {
        m_printer->addItem(printMessages::noPrinter, QString());
    } else {
        const QString fallback = QPrinterInfo::defaultPrinterName();
        // The first entry follows the system's default wherever it changes.
        m_printer->addItem(fallback.isEmpty()
                               ? QStringLiteral("Imprimante par défaut du système")
                               : QStringLiteral("Imprimante par défaut du système (%1)").arg(fallback),
                           QString());
        for (const QString& name : names)
            m_printer->addItem(name, name);
    }
    // A printer chosen earlier and removed since stays shown, so that the choice is not lost silently.
    int at = m_printer->findData(settings.printer);
    if (at < 0) {
        m_printer->addItem(QStringLiteral("%1 (non installée)").arg(settings.printer), settings.printer);
        at = m_printer->count() - 1;
    }
    m_printer->setCurrentIndex(at);
    m_afterSale->setChecked(settings.printAfterSale);
    m_copies->setValue(settings.copies);
    m_loading = false;
}

void PrintSettingsCard::save() {
    if (m_loading)
        return;
    PrintSettings settings;
    settings.printer = m_printer->currentData().toString();
    settings.printAfterSale = m_afterSale->isChecked();
    settings.copies = m_copies->value();
    if (!localConfig::savePrintSettings(settings))
        m_dialogs.showMessage(
            QStringLiteral("Les choix d’impression n’ont pas pu être enregistrés sur cet ordinateur."));
}

} // namespace korivano
