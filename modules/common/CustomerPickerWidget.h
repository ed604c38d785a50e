#pragma once

#include <QWidget>

class QComboBox;

namespace korivano {

class CustomerDirectory;

// The choice of the customer of the sale being prepared: the counter customer
// first, then every customer by label, in the directory's order.
class CustomerPickerWidget : public QWidget {
    Q_OBJECT
public:
    CustomerPickerWidget(CustomerDirectory& directory, const QString& label, QWidget* parent = nullptr);

    QComboBox* combo() const { return m_combo; }

private:
    void refresh();

    CustomerDirectory& m_directory;
    QComboBox* m_combo;
};

} // namespace korivano
