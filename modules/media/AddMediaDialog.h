#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;

namespace korivano {

class MediaCatalog;

// "Ajouter au catalogue partagé": a card over a dark veil covering the window.
// Its fields write into the catalogue's form, so closing it with "×" keeps what
// was typed and it opens again with that content.
class AddMediaDialog : public QWidget {
    Q_OBJECT
public:
    AddMediaDialog(MediaCatalog& catalog, QWidget* window);

    void open();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void submit();
    void refresh();

    MediaCatalog& m_catalog;
    QLineEdit* m_title;
    QComboBox* m_category;
    QLineEdit* m_language;
    QLineEdit* m_barcode;
    QLineEdit* m_rentalPrice;
    QLineEdit* m_salePrice;
    QLabel* m_posterLoaded;
};

} // namespace korivano
