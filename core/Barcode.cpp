#include "core/Barcode.h"

#include "store/Keys.h"
#include "store/Store.h"
#include "store/queries/Barcodes.h"

namespace korivano {

bool hasValidCheckDigit(const QString& digits) {
    const qsizetype n = digits.size();
    if (n != 8 && n != 12 && n != 13)
        return false;
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    // Weights 3 and 1 from the digit next to the check digit leftwards: the
    // same rule for the three symbologies.
    int sum = 0;
    for (qsizetype i = n - 2, weight = 3; i >= 0; --i, weight = 4 - weight)
        sum += (digits.at(i).unicode() - '0') * int(weight);
    return (10 - sum % 10) % 10 == digits.at(n - 1).unicode() - '0';
}

QString normalizedBarcode(const QString& text) {
    return text.trimmed();
}

std::optional<QString> barcodeProblem(const QString& text) {
    const QString code = normalizedBarcode(text);
    const qsizetype n = code.size();
    bool digitsOnly = n > 0;
    for (const QChar c : code)
        digitsOnly = digitsOnly && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (digitsOnly && (n == 8 || n == 12 || n == 13) && !hasValidCheckDigit(code))
        return barcodeMessages::wrongCheckDigit;
    return std::nullopt;
}

bool looksLikeBarcode(const QString& text) {
    bool digit = false;
    for (const QChar c : text) {
        if (c.isSpace())
            return false;
        digit = digit || c.isDigit();
    }
    return digit;
}

std::optional<BarcodeOwner> findBarcodeOwner(Store& store, const QString& code, const QString& exceptTable,
                                             qint64 exceptId) {
    if (code.isEmpty())
        return std::nullopt;
    const QByteArray utf8 = code.toUtf8();
    const std::string_view text(utf8.constData(), static_cast<size_t>(utf8.size()));
    std::optional<BarcodeOwner> owner;
    for (const char* table : {table::kProducts, table::kMedias}) {
        queries::barcodeHolders(store, table, text, [&](qint64 id) {
            if (QLatin1String(table) == exceptTable && id == exceptId)
                return true;
            owner = BarcodeOwner{QString::fromLatin1(table), id};
            return false;
        });
        if (owner)
            return owner;
    }
    return std::nullopt;
}

QSet<QString> storedBarcodes(Store& store) {
    QSet<QString> codes;
    for (const char* table : {table::kProducts, table::kMedias})
        queries::barcodesOf(store, table, [&](std::string_view code) {
            codes.insert(QString::fromUtf8(code.data(), static_cast<qsizetype>(code.size())));
        });
    return codes;
}

QString barcodeTakenMessage(Store& store, const BarcodeOwner& owner) {
    const bool product = owner.table == QLatin1String(table::kProducts);
    const std::optional<Record> record =
        store.get(product ? table::kProducts : table::kMedias, Json(owner.id));
    const char* field = product ? key::kName : key::kTitle;
    QString name;
    if (record && record->contains(field) && (*record)[field].is_string())
        name = QString::fromStdString((*record)[field].get<std::string>());
    return QStringLiteral("Ce code-barres est déjà utilisé par %1 « %2 ».")
        .arg(product ? QStringLiteral("le produit") : QStringLiteral("le média"), name);
}

} // namespace korivano
