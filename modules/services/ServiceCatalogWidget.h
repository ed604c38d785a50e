#pragma once

#include <QWidget>

class QGridLayout;
class QLineEdit;

namespace korivano {

class ServiceCatalog;

// The owner's "Menus et tarifs modifiables": search, add form and the table of
// services with in-row edit. The catalogue holds a few hundred services at
// most, so its rows are light widgets rebuilt when the catalogue changes.
class ServiceCatalogWidget : public QWidget {
    Q_OBJECT
public:
    explicit ServiceCatalogWidget(ServiceCatalog& catalog, QWidget* parent = nullptr);

private:
    void submit();
    void refresh();

    ServiceCatalog& m_catalog;
    QLineEdit* m_search;
    QLineEdit* m_name;
    QLineEdit* m_price;
    QWidget* m_rowsHost;
    QWidget* m_rows = nullptr;
};

// The add form's tariff: empty, or a whole number of at least 0.
bool acceptableTariff(const QString& text);

} // namespace korivano
