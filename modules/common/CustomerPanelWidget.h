#pragma once

#include <QWidget>

class QBoxLayout;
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
    // Stacked: the form above the list. SideBySideWhenWide: beside it on a wide panel.
    enum class Arrangement { Stacked, SideBySideWhenWide };

    explicit CustomerPanelWidget(CustomerDirectory& directory, QWidget* parent = nullptr,
                                 Arrangement arrangement = Arrangement::Stacked);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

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
    Arrangement m_arrangement;
    QBoxLayout* m_parts = nullptr;
};

} // namespace korivano
