#include "core/Barcode.h"

#include "store/Keys.h"
#include "store/Sqlite.h"
#include "store/Store.h"
#include "store/pg/PgConnection.h"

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

namespace {
// The raw text can stand for itself inside the stored JSON only when writing
// it as JSON text changes nothing.
bool plainInJson(const QByteArray& utf8) {
    for (const char c : utf8)
        if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
            return false;
    return true;
}
} // namespace

std::optional<BarcodeOwner> findBarcodeOwner(Store& store, const QString& code, const QString& exceptTable,
                                             qint64 exceptId) {
    if (code.isEmpty())
        return std::nullopt;
    const QByteArray utf8 = code.toUtf8();
    const std::string_view text(utf8.constData(), static_cast<size_t>(utf8.size()));
    // The media records carry their posters: instr() skips the parsing of
    // every record whose text does not even hold the code.
    if (PgConnection* pg = store.pg()) {
        for (const char* table : {table::kProducts, table::kMedias}) {
            const PgResult r =
                pg->exec(std::string("SELECT id FROM \"") + table +
                             "\" WHERE doc->>'barcode' = $1 AND jsonb_typeof(doc->'barcode') = "
                             "'string' ORDER BY id",
                         {std::string(text)});
            for (int i = 0; i < r.rows(); ++i) {
                const qint64 id = r.toInt64(i, 0);
                if (QLatin1String(table) != exceptTable || id != exceptId)
                    return BarcodeOwner{QString::fromLatin1(table), id};
            }
        }
        return std::nullopt;
    }
    const bool prefilter = plainInJson(utf8);
    for (const char* table : {table::kProducts, table::kMedias}) {
        std::string sql = std::string("SELECT id FROM \"") + table + "\" WHERE ";
        if (prefilter)
            sql += "instr(data, ?2) > 0 AND ";
        sql += std::string(sql::extract(key::kBarcode).view()) + " = ?1";
        SqliteStatement st = store.db().prepare(sql);
        st.bind(1, text);
        if (prefilter)
            st.bind(2, text);
        while (st.step()) {
            const qint64 id = st.columnInt(0);
            if (QLatin1String(table) == exceptTable && id == exceptId)
                continue;
            return BarcodeOwner{QString::fromLatin1(table), id};
        }
    }
    return std::nullopt;
}

QSet<QString> storedBarcodes(Store& store) {
    QSet<QString> codes;
    if (PgConnection* pg = store.pg()) {
        for (const char* table : {table::kProducts, table::kMedias}) {
            const PgResult r = pg->exec(std::string("SELECT doc->>'barcode' FROM \"") + table +
                                        "\" WHERE jsonb_typeof(doc->'barcode') = 'string'");
            for (int i = 0; i < r.rows(); ++i)
                codes.insert(r.string(i, 0));
        }
        return codes;
    }
    for (const char* table : {table::kProducts, table::kMedias}) {
        SqliteStatement st =
            store.db().prepare(std::string("SELECT ") + std::string(sql::extract(key::kBarcode).view()) +
                               " FROM \"" + table + "\" WHERE instr(data, '\"" + key::kBarcode + "\":') > 0");
        while (st.step())
            if (st.columnType(0) == SQLITE_TEXT) {
                const std::string_view text = st.columnText(0);
                codes.insert(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
            }
    }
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
