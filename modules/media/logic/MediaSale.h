#pragma once

#include "core/AppContext.h"
#include "modules/common/logic/SaleRecording.h"

#include <QObject>
#include <QString>

#include <vector>

namespace korivano {

class CustomerDirectory;
class MediaPacks;
struct MediaPack;
struct MediaRow;

// The flash sale of media and packs: its basket, the invoice tick and its
// confirmation. The customer is the one chosen in the customer directory.
class MediaSale : public QObject {
    Q_OBJECT
public:
    struct Line {
        QString key;  // "media-{id}" or "pack-{id}"
        QString kind; // "media" or "pack"
        qint64 id = 0;
        QString label;
        QString detail;
        double unitPrice = 0;
        qint64 quantity = 1;
    };

    MediaSale(const AppContext& context, MediaPacks& packs, CustomerDirectory& customers,
              QObject* parent = nullptr);

    const std::vector<Line>& saleBasket() const { return m_basket; }
    // One more unit: the line with the same key grows, or a new line is appended.
    void addMedia(const MediaRow& media);
    void addPack(const MediaPack& pack);
    void increment(const QString& key);
    // One unit less; the line goes at 0.
    void decrement(const QString& key);
    void removeLine(const QString& key);
    double total() const;

    bool invoiceFlag() const { return m_invoiceFlag; }
    void setInvoiceFlag(bool on);

    bool confirmMediaSale();

Q_SIGNALS:
    void changed();

private:
    void add(Line line);

    AppContext m_context;
    CustomerDirectory& m_customers;
    std::vector<Line> m_basket;
    bool m_invoiceFlag = false;
    saleRecording::PendingSale m_pending; // kept until the sale is stored
};

} // namespace korivano
