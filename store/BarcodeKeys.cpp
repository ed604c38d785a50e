/*
 * Turns a typed or scanned barcode into the keys it is filed and looked up under. A numeric code
 * with a valid GS1 check digit becomes a zero-padded 14-digit GTIN. An 8-digit code may become two
 * keys, as an EAN-8 and as an expanded UPC-E. Anything else stays as its trimmed text, hashed when
 * too long. hasGtinCheckDigit and expandUpcE both rely on checkDigitOf, and BarcodeTakenError
 * carries the key and the holder that the filing reports.
 */
#include "store/BarcodeKeys.h"

#include <QCryptographicHash>

#include <algorithm>

namespace korivano::barcodeKeys {

namespace {

// False on an empty text, so a blank never counts as a number.
bool asciiDigits(QStringView text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
}

int checkDigitOf(QStringView body) {
    int sum = 0;
    int weight = 3;
    // weight = 4 - weight swaps 3 and 1, starting with 3 at the rightmost digit. Example: body
    // 03600029145 sums to 58, giving (10 - 8) % 10 = 2; the outer % 10 turns a sum ending in 0
    // into check digit 0.
    for (qsizetype i = body.size() - 1; i >= 0; --i, weight = 4 - weight)
        sum += (body.at(i).unicode() - '0') * weight;
    return (10 - sum % 10) % 10;
}

std::string gtin14(QStringView digits) {
    // Takes at most 14 digits. 036000291452 becomes 00036000291452, the same key the 13-digit
    // 0036000291452 gives, so the two spellings meet.
    return std::string(static_cast<size_t>(14 - digits.size()), '0') + digits.toLatin1().toStdString();
}

// Beyond this an index key would cost more than it helps (and a shared
// database refuses index keys of a few kilobytes).
constexpr qsizetype kLongestTextKey = 128;

} // namespace

bool hasGtinCheckDigit(QStringView digits) {
    const qsizetype n = digits.size();
    if ((n != 8 && n != 12 && n != 13 && n != 14) || !asciiDigits(digits))
        return false;
    return checkDigitOf(digits.first(n - 1)) == digits.at(n - 1).unicode() - '0';
}

std::optional<QString> expandUpcE(QStringView eight) {
    if (eight.size() != 8 || !asciiDigits(eight) ||
        (eight.at(0) != QLatin1Char('0') && eight.at(0) != QLatin1Char('1')))
        return std::nullopt;
    const QString d = eight.toString();
    const QString zeros4 = QStringLiteral("0000");
    QString body; // number system, manufacturer (5), product (5)
    // The seventh digit says how the manufacturer and product digits spread over the UPC-A.
    // Example: 01234565 has 6 there, giving body 01234500006; its check digit 5 matches, so the
    // result is 012345000065.
    switch (d.at(6).unicode()) {
    case '0':
    case '1':
    case '2':
        body = d.mid(0, 3) + d.at(6) + zeros4 + d.mid(3, 3);
        break;
    case '3':
        body = d.mid(0, 4) + zeros4 + QLatin1Char('0') + d.mid(4, 2);
        break;
    case '4':
        body = d.mid(0, 5) + zeros4 + QLatin1Char('0') + d.at(5);
        break;
    default:
        body = d.mid(0, 6) + zeros4 + d.at(6);
        break;
    }
    if (checkDigitOf(body) != d.at(7).unicode() - '0')
        return std::nullopt;
    return body + d.at(7);
}

std::vector<std::string> of(const QString& code) {
    const QString text = code.trimmed();
    if (text.isEmpty())
        return {};
    std::vector<std::string> keys;
    // A code may be right both ways: 01234565 gets 00000001234565 as an EAN-8 and 00012345000065
    // as a UPC-E.
    if (text.size() == 8 && asciiDigits(text)) {
        if (hasGtinCheckDigit(text))
            keys.push_back(gtin14(text));
        if (const std::optional<QString> upcA = expandUpcE(text)) {
            const std::string key = gtin14(*upcA);
            if (keys.empty() || keys.front() != key)
                keys.push_back(key);
        }
    } else if (text.size() >= 12 && hasGtinCheckDigit(text)) {
        keys.push_back(gtin14(text));
    }
    if (!keys.empty())
        return keys;
    QByteArray utf8 = text.toUtf8();
    // Counted in UTF-8 bytes; past 128 bytes the key becomes sha256: followed by 64 hex
    // characters.
    if (utf8.size() > kLongestTextKey)
        utf8 = "sha256:" + QCryptographicHash::hash(utf8, QCryptographicHash::Sha256).toHex();
    return {utf8.toStdString()};
}

std::vector<std::string> ofUtf8(std::string_view code) {
    return of(QString::fromUtf8(code.data(), static_cast<qsizetype>(code.size())));
}

} // namespace korivano::barcodeKeys

namespace korivano {

BarcodeTakenError::BarcodeTakenError(std::string code, std::string table, int64_t id)
    : StoreError("barcode key " + code + " is held by " + table + " " + std::to_string(id),
                 QStringLiteral("Ce code-barres est déjà utilisé par un autre article."))
    , key(std::move(code))
    , holderTable(std::move(table))
    , holderId(id) {}

} // namespace korivano
