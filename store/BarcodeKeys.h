#pragma once

#include "store/Sqlite.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korivano {

// The keys under which a barcode is looked up and kept unique across the
// products and the media: the GTIN a numeric code stands for, whatever the
// spelling a scanner or a label gives it, and the text itself for any other
// code.
//
// - 12, 13 or 14 ASCII digits with their right check digit (UPC-A, EAN-13,
//   GTIN-14): the GTIN written on 14 digits, so that a UPC-A typed on 12 digits
//   and the same code sent on 13 with a leading 0 meet.
// - 8 ASCII digits: an EAN-8 and a UPC-E are both sent as 8 digits, and some
//   codes are right as either. The code stands for each GTIN it is right as:
//   the EAN-8's, and the UPC-A that a UPC-E (number system 0 or 1) expands to.
//   Two such keys make two items conflict when either GTIN meets, and a scan
//   of the 8 digits finds the item filed under the UPC-A.
// - Anything else (other digit counts, letters, a wrong check digit in older
//   data): the text trimmed, as typed; a text too long for an index stands by
//   its SHA-256.
namespace barcodeKeys {

// True for 8, 12, 13 or 14 ASCII digits whose last one is the GS1 check digit
// of the others (weights 3 and 1 from the digit next to it leftwards).
bool hasGtinCheckDigit(QStringView digits);
// The 12 digits of the UPC-A that an 8-digit UPC-E code stands for, when it is
// one: number system 0 or 1 and the check digit of the expansion.
std::optional<QString> expandUpcE(QStringView eight);
// The keys of a code, none for an empty one (see above), at most two.
std::vector<std::string> of(const QString& code);
std::vector<std::string> ofUtf8(std::string_view code);

} // namespace barcodeKeys

// A product or media refused because another item holds one of its barcode
// keys: the store files every code in a table of its own whose key the
// database keeps unique, on both databases (store/BarcodeFiling.h).
class BarcodeTakenError : public StoreError {
public:
    BarcodeTakenError(std::string key, std::string holderTable, int64_t holderId);
    std::string key;         // the key both codes stand for
    std::string holderTable; // products or medias; empty when the holder left meanwhile
    int64_t holderId = 0;
};

} // namespace korivano
