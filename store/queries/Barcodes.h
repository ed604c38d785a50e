#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korivano {

class Store;

namespace queries {

// The barcodes of the products and the media, through the store's table of
// barcode keys (store/BarcodeKeys.h): a code is found by the GTIN it stands for.

struct BarcodeHolder {
    std::string table; // products or medias
    qint64 id = 0;
};
// The item that holds the key, if any.
std::optional<BarcodeHolder> barcodeHolder(Store& store, std::string_view key);
// Every key filed, in no particular order.
void barcodeKeys(Store& store, const std::function<void(std::string_view key)>& visit);

} // namespace queries
} // namespace korivano
