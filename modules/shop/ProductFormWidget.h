#pragma once

#include "modules/shop/logic/ShopStock.h"

#include <QHash>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace korivano {

// The product form of the stock tab, over ShopStock's form: every field, the
// live margin lines, the edit mode with its close button. A field that blocks
// the submission shows a red border, without a message.
class ProductFormWidget : public QWidget {
    Q_OBJECT
public:
    explicit ProductFormWidget(ShopStock& stock, QWidget* parent = nullptr);

private:
    void submit();
    void refresh();
    QLineEdit* field(ShopStock::Field which, const QString& objectName, bool number);

    ShopStock& m_stock;
    QWidget* m_card = nullptr;
    QLabel* m_title;
    QPushButton* m_close;
    QComboBox* m_category;
    QHash<ShopStock::Field, QLineEdit*> m_fields;
    QLabel* m_packCount;
    QLabel* m_packPrice;
    QLabel* m_unitMargin;
    QLabel* m_totalMargin;
    QPushButton* m_submit;
};

} // namespace korivano
