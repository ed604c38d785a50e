#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;

namespace korivano {

class CustomerDirectory;
class CustomerListModel;

// "Client pour facture": the new-customer form above the list of customers
// with their ticks. The texts that differ between screens come from the
// directory's CustomerPanelTexts.
class CustomerPanelWidget : public QWidget {
    Q_OBJECT
public:
    explicit CustomerPanelWidget(CustomerDirectory& directory, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void submit();
    void refresh();
    void fitListHeight();

    CustomerDirectory& m_directory;
    QLineEdit* m_name;
    QLineEdit* m_company;
    QLineEdit* m_address;
    QLineEdit* m_phone;
    QStackedWidget* m_listPages;
    QLabel* m_none;
    QListView* m_list;
    CustomerListModel* m_model;
};

} // namespace korivano
