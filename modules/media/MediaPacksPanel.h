#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace korivano {

class MediaPacks;
class MediaSale;

// "Packs disponibles" under the flash sale: the form of a new pack and the
// packs, each with "Ajouter à la vente" and its bin.
class MediaPacksPanel : public QWidget {
    Q_OBJECT
public:
    MediaPacksPanel(MediaPacks& packs, MediaSale& sale, QWidget* parent = nullptr);

private:
    void refreshPacks();

    MediaPacks* m_packs;
    MediaSale* m_sale;
    QLineEdit* m_packName;
    QLineEdit* m_packCount;
    QComboBox* m_packGenre;
    QLineEdit* m_packOther;
    QLineEdit* m_packPrice;
    QVBoxLayout* m_packList;
    QWidget* m_packListBox = nullptr;
    QLabel* m_noPack;
};

} // namespace korivano
