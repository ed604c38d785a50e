#pragma once

#include <QFrame>

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace korivano {

class DialogService;

// The owner's "Impression" block: the invoices' printer among the system's
// printers, direct printing after each sale and the number of copies. Each
// change is written at once to this machine's local configuration.
class PrintSettingsCard : public QFrame {
    Q_OBJECT
public:
    explicit PrintSettingsCard(DialogService& dialogs, QWidget* parent = nullptr);

    // Reads the system's printers again (the list shown, the default marked).
    void reloadPrinters();

private:
    void save();

    DialogService& m_dialogs;
    QComboBox* m_printer;
    QCheckBox* m_afterSale;
    QSpinBox* m_copies;
    bool m_loading = false;
};

} // namespace korivano
