/*
 * Checks barcodes typed by the user and finds which product or media already holds a code.
 * barcodeProblem trims the text and refuses it when it is too long or holds non-printable
 * characters or non-ASCII digits. It also refuses a digits-only code of GTIN length whose check
 * digit fails. Lookups go through barcodeKeys::of, which turns one code into the keys the barcode
 * queries search. barcodeTakenMessage then names the holding record in French, falling back to the
 * refusal's own message.
 */
#include "core/Barcode.h"

#include "host/DiagnosticLog.h"
#include "store/BarcodeKeys.h"
#include "store/Keys.h"
#include "store/Store.h"
#include "store/queries/Barcodes.h"

#include <algorithm>

namespace korivano {

namespace {

bool isAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool allAsciiDigits(const QString& text) {
    // An empty text is not all digits.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isAsciiDigit);
}

} // namespace

// Lengths 8, 12 and 13 are checked with the GTIN rule. An 8-digit code that fails it is still
// accepted when expandUpcE yields a value.
bool hasValidCheckDigit(const QString& digits) {
    const qsizetype n = digits.size();
    if (n != 8 && n != 12 && n != 13)
        return false;
    if (barcodeKeys::hasGtinCheckDigit(digits))
        return true;
    return n == 8 && barcodeKeys::expandUpcE(digits).has_value();
}

QString normalizedBarcode(const QString& text) {
    // Only the ends are trimmed; blanks inside the code stay.
    return text.trimmed();
}

std::optional<QString> barcodeProblem(const QString& text) {
    const QString code = normalizedBarcode(text);
    // Counted in characters, and before anything else reads a text of megabytes.
    if (code.size() > 2 * kMaxBarcodeLength ||
        (code.size() > kMaxBarcodeLength && code.toUcs4().size() > kMaxBarcodeLength))
        return barcodeMessages::tooLong;
    // A lone surrogate is refused before toUcs4 reads the text.
    if (!code.isValidUtf16())
        return barcodeMessages::notPrintable;
    for (const char32_t c : code.toUcs4()) {
        switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Other_Format: // the right-to-left override, zero-width characters
        case QChar::Other_Surrogate:
        case QChar::Other_PrivateUse:
        case QChar::Other_NotAssigned:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return barcodeMessages::notPrintable;
        case QChar::Number_DecimalDigit:
            // Full-width or Arabic-Indic digits would be text to the check-digit rule.
            if (c > U'9')
                return barcodeMessages::otherDigits;
            break;
        default:
            break;
        }
    }
    const qsizetype n = code.size();
    // The check digit is tested only for digits-only codes of length 8, 12 or 13. "ABC123" or a
    // 10-digit code passes with no check.
    if (allAsciiDigits(code) && (n == 8 || n == 12 || n == 13) && !hasValidCheckDigit(code))
        return barcodeMessages::wrongCheckDigit;
    return std::nullopt;
}

bool looksLikeBarcode(const QString& text) {
    // "A12" qualifies, while "ABC", "12 34" and the empty text do not.
    bool digit = false;
    for (const QChar c : text) {
        if (c.isSpace())
            return false;
        digit = digit || isAsciiDigit(c);
    }
    return digit;
}

QSet<QString> barcodeKeysOf(const QString& code) {
    QSet<QString> out;
    for (const std::string& k : barcodeKeys::of(code))
        out.insert(QString::fromStdString(k));
    return out;
}

std::optional<BarcodeOwner> findBarcodeOwner(Store& store, const QString& code, const QString& exceptTable,
                                             qint64 exceptId) {
    // Keys are tried in the order barcodeKeys::of gives them, and the first holder wins. The
    // record being edited is skipped, so saving its unchanged code is no clash.
    for (const std::string& k : barcodeKeys::of(code)) {
        const std::optional<queries::BarcodeHolder> holder = queries::barcodeHolder(store, k);
        if (!holder)
            continue;
        const QString table = QString::fromStdString(holder->table);
        if (table == exceptTable && holder->id == exceptId)
            continue;
        return BarcodeOwner{table, holder->id};
    }
    return std::nullopt;
}

QSet<QString> storedBarcodeKeys(Store& store) {
    QSet<QString> keys;
    queries::barcodeKeys(store, [&](std::string_view k) {
        keys.insert(QString::fromUtf8(k.data(), static_cast<qsizetype>(k.size())));
    });
    return keys;
}

QString barcodeOwnerLabel(const QString& table, const QString& name) {
    // Any table other than products is labelled as a media.
    return (table == QLatin1String(table::kProducts) ? QStringLiteral("le produit « %1 »")
                                                     : QStringLiteral("le média « %1 »"))
        .arg(name);
}

QString barcodeTakenMessage(Store& store, const BarcodeOwner& owner) {
    const bool product = owner.table == QLatin1String(table::kProducts);
    const std::optional<Record> record =
        store.get(product ? table::kProducts : table::kMedias, Json(owner.id));
    const char* field = product ? key::kName : key::kTitle;
    QString name;
    // A missing or non-string name leaves empty quotes in the message.
    if (record && record->contains(field) && (*record)[field].is_string())
        name = QString::fromStdString((*record)[field].get<std::string>());
    return QStringLiteral("Ce code-barres est déjà utilisé par %1.")
        .arg(barcodeOwnerLabel(owner.table, name));
}

QString barcodeTakenMessage(Store& store, const BarcodeTakenError& refusal) {
    try {
        // An empty holderTable, or a read that throws (which is logged), falls back to the
        // refusal's own message.
        if (!refusal.holderTable.empty())
            return barcodeTakenMessage(
                store, {QString::fromStdString(refusal.holderTable), static_cast<qint64>(refusal.holderId)});
    } catch (const StoreError& e) {
        diagnosticLog::write(QStringLiteral("Lecture du détenteur du code-barres impossible : ") +
                             QString::fromUtf8(e.what()));
    }
    return refusal.userMessage();
}

} // namespace korivano
