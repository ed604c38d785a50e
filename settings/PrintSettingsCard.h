#pragma once

#include "host/Printing.h"

#include <QFrame>

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace korivano {

class DialogService;
class Store;

// The owner's "Impression" block: the printer of invoices and tickets and the
// printer of A4 documents among the system's printers, direct printing after
// each sale and the number of copies of an invoice. Each change is written at
// once to this machine's local configuration and journaled.
class PrintSettingsCard : public QFrame {
    Q_OBJECT
public:
    PrintSettingsCard(DialogService& dialogs, Store& store, QWidget* parent = nullptr);

    // Reads the system's printers again (the list shown, the default marked).
    void reloadPrinters();

private:
    void fillPrinters(QComboBox* box, const std::optional<QStringList>& names, const QString& fallback,
                      const QString& chosen);
    void save();

    DialogService& m_dialogs;
    Store& m_store;
    QComboBox* m_printer;
    QComboBox* m_sheetPrinter;
    QCheckBox* m_afterSale;
    QSpinBox* m_copies;
    bool m_loading = false;
};

// The journal's summary of a change of the printing choices: each choice that
// changed, with its label, old and new value; empty when nothing changed.
QString printChoicesChange(const PrintSettings& before, const PrintSettings& after);

} // namespace korivano
