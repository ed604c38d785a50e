#pragma once

#include "core/AppContext.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace korivano {

// The media kinds of the shared catalogue and the genres of the packs, in the order the forms offer them.
inline const QStringList mediaCategories = {QStringLiteral("Film"), QStringLiteral("Dessin Animé"),
                                            QStringLiteral("Clip")};
inline const QStringList genreList = {QStringLiteral("Action"),   QStringLiteral("Animation"),
                                      QStringLiteral("Aventure"), QStringLiteral("Comédie"),
                                      QStringLiteral("Drame"),    QStringLiteral("Horreur"),
                                      QStringLiteral("Romance"),  QStringLiteral("Science-fiction"),
                                      QStringLiteral("Thriller"), QStringLiteral("Autre")};

// One media as the catalogue shows it. The poster itself stays in the store:
// only whether there is one is known here, so that thousands of posters cost
// nothing until a card is drawn.
struct MediaRow {
    qint64 id = 0;
    QString title;
    QString category;
    QString language; // as stored, trimmed; empty when missing
    double rentalPrice = 0;
    double salePrice = 0; // the rental price for a record without a sale price
    bool hasPoster = false;
    QString barcode;    // as stored; empty when none
    QString rentalText; // lower-cased "{title} {category} {language} {rentalPrice}"
    QString saleText;   // lower-cased "{title} {category} {language} {salePrice}"
};

// "{category} · {language}" with the given text standing for an empty language.
QString mediaDetail(const QString& category, const QString& language, const QString& noLanguage);

// The shared catalogue of films, cartoons and clips: every media in title
// order, the number of copies out per media, the two searches and the add-media
// form. Follows the store live.
class MediaCatalog : public QObject {
    Q_OBJECT
public:
    struct Form {
        QString title;
        QString category = mediaCategories.first();
        QString language;
        QString rentalPrice = QStringLiteral("500");
        QString salePrice = QStringLiteral("1000");
        QString posterBase64;
        QString barcode;
    };
    enum class FormField { None, Title, Language, RentalPrice, SalePrice };

    explicit MediaCatalog(const AppContext& context, QObject* parent = nullptr);

    // Every media, in title order (base letters, then accents, then case; equal titles in key order).
    const std::vector<MediaRow>& rows() const { return m_rows; }
    const MediaRow* find(qint64 id) const;
    // Enter in a videoclub search: the media whose barcode is code, or null
    // (silently: the screen says so under its field).
    const MediaRow* scanned(const QString& code) const;
    // Indexes into rows() of the media matching a search of the rental or the sale view.
    std::vector<int> rentalView(const QString& search) const;
    std::vector<int> saleView(const QString& search) const;
    // Rentals with status "active": per media, and in all.
    int copiesOut(qint64 mediaId) const { return m_copiesOut.value(mediaId); }
    int activeRentals() const { return m_activeRentals; }

    // The poster of a media as stored (a data URL), read on demand.
    QString posterData(qint64 id) const;

    Form form;
    // The first field that blocks the form, in the order shown: required fields, whole prices of at least 1.
    FormField formProblem() const;
    // Reads the picked picture into the form; nothing changes when no file is read.
    bool loadPoster();
    // Saves the form as a new media; false when refused (the form keeps its content).
    bool addMedia();
    // True when the last addMedia() refused the form's barcode (its field is marked).
    bool barcodeRefused() const { return m_barcodeRefused; }

Q_SIGNALS:
    void rowsChanged();
    void countsChanged();
    void formChanged();

private:
    void reloadRows();
    void reloadCounts();

    AppContext m_context;
    std::vector<MediaRow> m_rows;
    QHash<qint64, int> m_indexById;
    bool m_barcodeRefused = false;
    QHash<QString, int> m_byBarcode;
    QHash<qint64, int> m_copiesOut;
    int m_activeRentals = 0;
};

} // namespace korivano
