#pragma once

#include <QtGlobal>

#include <functional>
#include <string_view>

namespace korivano {

class Store;

namespace queries {

// The barcodes of the products and the medias: the barcode member stored as a
// text (any other kind of value is no barcode).

// The keys of the records of `table` (products or medias) whose barcode is
// exactly `code`, in key order; visit returns false to stop reading.
void barcodeHolders(Store& store, std::string_view table, std::string_view code,
                    const std::function<bool(qint64 id)>& visit);
// Every barcode stored in `table` (products or medias), in no particular order.
void barcodesOf(Store& store, std::string_view table,
                const std::function<void(std::string_view code)>& visit);

} // namespace queries
} // namespace korivano
