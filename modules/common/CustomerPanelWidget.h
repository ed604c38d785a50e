#pragma once

#include <QWidget>

class QBoxLayout;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;

namespace korivano {

class CustomerDirectory;
class CustomerListModel;
class CustomerRowDelegate;

// "Client pour facture": the new-customer form above the list of customers
// with their ticks, or beside it on a wide panel with the list in two columns.
// The texts that differ between screens come from the directory's CustomerPanelTexts.
class CustomerPanelWidget : public QWidget {
    Q_OBJECT
public:
    enum class Arrangement { Stacked, SideBySideWhenWide };

    explicit CustomerPanelWidget(CustomerDirectory& directory, QWidget* parent = nullptr,
                                 Arrangement arrangement = Arrangement::Stacked);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void submit();
    void refresh();

    CustomerDirectory& m_directory;
    QLineEdit* m_name;
    QLineEdit* m_company;
    QLineEdit* m_address;
    QLineEdit* m_phone;
    QStackedWidget* m_listPages;
    QListView* m_list;
    CustomerListModel* m_model;
    CustomerRowDelegate* m_delegate;
    Arrangement m_arrangement;
    QBoxLayout* m_parts;
};

} // namespace korivano
