/*
 * Maps a stored transaction type to the title of its module.
 */
#include "core/TransactionTypes.h"

namespace korivano {

QString transactionTypeTitle(const QString& type) {
    if (type == QLatin1String("service"))
        return QStringLiteral("Multiservice");
    if (type == QLatin1String("boutique"))
        return QStringLiteral("FOURNITURES DE BUREAU");
    if (type == QLatin1String("videoclub"))
        return QStringLiteral("LOCATION / VENTE FILMS & MÉDIAS");
    if (type == QLatin1String("cyber"))
        return QStringLiteral("CYBER");
    // Unknown types, including the empty string, come back unchanged.
    return type;
}

} // namespace korivano
