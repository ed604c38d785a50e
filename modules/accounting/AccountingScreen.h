#pragma once

#include "core/AppContext.h"
#include "modules/common/ScreenBody.h"

#include <QWidget>

class QBoxLayout;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace korivano {

class AccountingTotals;
class ExpenseForm;
class ExpenseJournal;
class GroupedInvoice;
class PeriodSection;
class ReceiptJournal;

// The "Comptabilité" screen: totals, the two breakdowns, the grouped invoice,
// the form "Nouvelle dépense" and the journal. Its state lives in the logic
// classes it owns; the widgets only show it and pass the user's gestures on.
class AccountingScreen : public QWidget {
    Q_OBJECT
public:
    AccountingScreen(const AppContext& context, QWidget* parent = nullptr);

    AccountingTotals& totals() { return *m_totals; }
    ReceiptJournal& receipts() { return *m_receipts; }
    ExpenseJournal& expenses() { return *m_expenses; }
    GroupedInvoice& groupedInvoice() { return *m_grouped; }
    ExpenseForm& expenseForm() { return *m_form; }
    // "Par période", for the owner only: null for anyone else.
    PeriodSection* periodSection() const { return m_period; }

    static const QString moduleId;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Breakdown {
        QGridLayout* rows;
        QWidget* host;
        QLabel* empty;
    };

    QWidget* buildTotals(QWidget* parent);
    QWidget* buildBreakdown(const QString& title, const QString& text, const QString& empty,
                            const QString& objectName, Breakdown& parts, QWidget* parent);
    QWidget* buildGroupedInvoice(QWidget* parent);
    QWidget* buildExpenseForm(QWidget* parent);
    QWidget* buildJournal(QWidget* parent);
    QWidget* buildJournalList(const QString& heading, const QString& empty, const QString& objectName,
                              QListView*& list, QStackedWidget*& pages, QWidget* parent);

    void refreshTotals();
    void refreshCustomers();
    void refreshTable();
    void refreshForm();
    void refreshFormState();
    void refreshJournal();
    void arrange();

    AppContext m_context;
    AccountingTotals* m_totals;
    ReceiptJournal* m_receipts;
    ExpenseJournal* m_expenses;
    GroupedInvoice* m_grouped;
    ExpenseForm* m_form;
    PeriodSection* m_period = nullptr;

    QLabel* m_figures[3];
    Breakdown m_byModule{};
    Breakdown m_byCategory{};
    QBoxLayout* m_breakdownRow;
    QComboBox* m_customer;
    QStackedWidget* m_tablePages;
    QTableView* m_table;
    QComboBox* m_category;
    QLineEdit* m_description;
    QLineEdit* m_amount;
    QDateEdit* m_date;
    QPushButton* m_addExpense;
    QGridLayout* m_formGrid;
    QBoxLayout* m_journalRow;
    QListView* m_receiptList;
    QStackedWidget* m_receiptPages;
    QListView* m_expenseList;
    QStackedWidget* m_expensePages;
    bool m_narrow = false;
    bool m_arranged = false;
    ScreenBody m_body; // last: its widgets go first
};

} // namespace korivano
