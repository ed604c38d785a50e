#pragma once

#include <QString>

namespace korivano {

// The module title of a transaction type: "service" → "Multiservice",
// "boutique" → "FOURNITURES DE BUREAU", "videoclub" → "LOCATION / VENTE FILMS &
// MÉDIAS", "cyber" → "CYBER"; any other type shows as itself.
QString transactionTypeTitle(const QString& type);

} // namespace korivano
