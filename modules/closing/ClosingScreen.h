#pragma once

#include "core/AppContext.h"
#include "modules/closing/logic/CashClosing.h"

#include <QWidget>

#include <optional>
#include <vector>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace korivano {

class ObservedQuery;

// "Clôture de caisse": the receipts by module since the previous closing, the
// cash the drawer should hold, the cash counted and the difference; closing
// stores it for good. Cash taken out between two closings is recorded here as a
// withdrawal. The owner also sees every past closing and prints any of
// them again; a cashier prints the closing just made.
class ClosingScreen : public QWidget {
    Q_OBJECT
public:
    ClosingScreen(const AppContext& context, QWidget* parent = nullptr);

    static const QString moduleId;

    const ClosingFigures& figures() const { return m_figures; }
    // The difference the typed amounts give; nothing while one of them is not an amount.
    std::optional<double> typedDifference() const;
    // "Clôturer la journée": checks, asks, stores. The closing stored, or nothing.
    std::optional<Closing> closeDay();
    // "Enregistrer le retrait": checks the amount and the reason, stores the
    // withdrawal with its journal entry. The withdrawal stored, or nothing.
    std::optional<Withdrawal> withdrawCash();
    const std::vector<Closing>& pastClosings() const { return m_closings; }
    // Saves the ticket of a past closing (owner) or of the last one made here.
    std::optional<QString> saveTicket(const Closing& closing);

private:
    void refresh();
    void showFigures();
    void showDifference();
    void showClosings();

    AppContext m_context;
    ClosingFigures m_figures;
    std::vector<Closing> m_closings;
    std::optional<Closing> m_lastMade;
    bool m_readFailed = false;

    QLabel* m_period = nullptr;
    QGridLayout* m_rows = nullptr;
    QWidget* m_rowsHost = nullptr;
    QLineEdit* m_float = nullptr;
    QLabel* m_floatNote = nullptr;
    QLabel* m_expected = nullptr;
    QLineEdit* m_counted = nullptr;
    QLabel* m_difference = nullptr;
    QLineEdit* m_comment = nullptr;
    QLineEdit* m_withdrawalAmount = nullptr;
    QLineEdit* m_withdrawalReason = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_lastTicket = nullptr;
    QPushButton* m_lastPrint = nullptr;
    QTableWidget* m_table = nullptr;
    QLabel* m_detail = nullptr;
    QPushButton* m_ticket = nullptr;
    QPushButton* m_printTicket = nullptr;
};

} // namespace korivano
