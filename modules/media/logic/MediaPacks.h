#pragma once

#include "core/AppContext.h"
#include "store/Records.h"

#include <QObject>
#include <QString>

#include <vector>

namespace korivano {

// "{filmCount} média(s) · {genre}", then ", {otherGenres}" when there are some.
QString packDetail(const MediaPack& pack);

// The packs sold in the flash sale, in key order, with the new-pack form.
class MediaPacks : public QObject {
    Q_OBJECT
public:
    struct Form {
        QString name;
        QString filmCount = QStringLiteral("5");
        QString genre = QStringLiteral("Drame");
        QString otherGenres;
        QString price = QStringLiteral("5000");
    };
    enum class FormField { None, Name, FilmCount, Price };

    explicit MediaPacks(const AppContext& context, QObject* parent = nullptr);

    const std::vector<MediaPack>& packs() const { return m_packs; }

    Form form;
    // The first field that blocks the form: the name, a whole count of at least 1, a whole price of at
    // least 1.
    FormField formProblem() const;
    bool addPack();
    bool deletePack(qint64 id);

Q_SIGNALS:
    void changed();
    void packDeleted(qint64 id);

private:
    void reload();

    AppContext m_context;
    std::vector<MediaPack> m_packs;
};

} // namespace korivano
