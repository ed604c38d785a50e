#pragma once

#include "store/FixedText.h"

#include <cstddef>

namespace korivano {

// The name of every table and of every record field, written once: the record
// readers and writers, the lookups and the SQL all take them from here.

namespace table {
inline constexpr char kTransactions[] = "transactions";
inline constexpr char kProducts[] = "products";
inline constexpr char kMedias[] = "medias";
inline constexpr char kMediaPacks[] = "mediaPacks";
inline constexpr char kRentals[] = "rentals";
inline constexpr char kSettings[] = "settings";
inline constexpr char kCustomers[] = "customers";
inline constexpr char kServiceItems[] = "serviceItems";
inline constexpr char kExpenses[] = "expenses";
inline constexpr char kCyberSettings[] = "cyberSettings";
inline constexpr char kCyberMachines[] = "cyberMachines";
inline constexpr char kUserAccounts[] = "userAccounts";
} // namespace table

namespace key {
// Every record.
inline constexpr char kId[] = "id";

// Sale lines.
inline constexpr char kLabel[] = "label";
inline constexpr char kQuantity[] = "quantity";
inline constexpr char kUnitPrice[] = "unitPrice";

// First named by transactions.
inline constexpr char kType[] = "type";
inline constexpr char kDescription[] = "description";
inline constexpr char kAmount[] = "amount";
inline constexpr char kDate[] = "date";
inline constexpr char kCustomerId[] = "customerId";
inline constexpr char kCustomerName[] = "customerName";
inline constexpr char kCategory[] = "category";
inline constexpr char kInvoiceNumber[] = "invoiceNumber";
inline constexpr char kLines[] = "lines";

// First named by products.
inline constexpr char kName[] = "name";
inline constexpr char kPurchasePrice[] = "purchasePrice";
inline constexpr char kPrice[] = "price";
inline constexpr char kStock[] = "stock";
inline constexpr char kDetailUnit[] = "detailUnit";
inline constexpr char kWholesaleUnit[] = "wholesaleUnit";
inline constexpr char kUnitsPerWholesale[] = "unitsPerWholesale";
inline constexpr char kWholesalePrice[] = "wholesalePrice";
inline constexpr char kCreatedAt[] = "createdAt";
inline constexpr char kUpdatedAt[] = "updatedAt";

// First named by medias.
inline constexpr char kTitle[] = "title";
inline constexpr char kLanguage[] = "language";
inline constexpr char kRentalPrice[] = "rentalPrice";
inline constexpr char kSalePrice[] = "salePrice";
inline constexpr char kIsAvailable[] = "isAvailable";
inline constexpr char kPosterBase64[] = "posterBase64";

// Products and media, when the item carries one: the code as scanned.
inline constexpr char kBarcode[] = "barcode";

// First named by mediaPacks.
inline constexpr char kFilmCount[] = "filmCount";
inline constexpr char kGenre[] = "genre";
inline constexpr char kOtherGenres[] = "otherGenres";

// First named by rentals.
inline constexpr char kMediaId[] = "mediaId";
inline constexpr char kCustomerPhone[] = "customerPhone";
inline constexpr char kDeliveryAddress[] = "deliveryAddress";
inline constexpr char kRentDate[] = "rentDate";
inline constexpr char kExpectedReturnDate[] = "expectedReturnDate";
inline constexpr char kStatus[] = "status";
inline constexpr char kReturnDate[] = "returnDate";

// First named by settings.
inline constexpr char kCompanyName[] = "companyName";
inline constexpr char kAddress[] = "address";
inline constexpr char kPhone[] = "phone";
inline constexpr char kEmail[] = "email";
inline constexpr char kNif[] = "nif";
inline constexpr char kStat[] = "stat";
inline constexpr char kRcs[] = "rcs";
inline constexpr char kLogoBase64[] = "logoBase64";
inline constexpr char kInvoiceFormat[] = "invoiceFormat";
inline constexpr char kInvoiceFontFamily[] = "invoiceFontFamily";
inline constexpr char kInvoiceFontSize[] = "invoiceFontSize";
inline constexpr char kInvoiceTableRows[] = "invoiceTableRows";

// First named by serviceItems.
inline constexpr char kIsActive[] = "isActive";

// First named by cyberSettings.
inline constexpr char kPricePerMinute[] = "pricePerMinute";
inline constexpr char kMinimumAmount[] = "minimumAmount";

// First named by cyberMachines.
inline constexpr char kPcNumber[] = "pcNumber";
inline constexpr char kIsRunning[] = "isRunning";
inline constexpr char kStartedAt[] = "startedAt";
inline constexpr char kElapsedSeconds[] = "elapsedSeconds";

// First named by userAccounts.
inline constexpr char kRole[] = "role";
inline constexpr char kFullName[] = "fullName";
inline constexpr char kUsername[] = "username";
inline constexpr char kPasswordHash[] = "passwordHash";
inline constexpr char kPasswordSalt[] = "passwordSalt";
inline constexpr char kSecretQuestion[] = "secretQuestion";
inline constexpr char kSecretAnswerHash[] = "secretAnswerHash";
inline constexpr char kSecretAnswerSalt[] = "secretAnswerSalt";
inline constexpr char kMustChangeProfile[] = "mustChangeProfile";
inline constexpr char kActive[] = "active";
} // namespace key

namespace sql {
// '$.k': the JSON path of a field, as json_extract takes it.
template <std::size_t N> consteval auto path(const char (&name)[N]) {
    return joinText("'$.", name, "'");
}
// json_extract(data, '$.k'): a field read from the stored record.
template <std::size_t N> consteval auto extract(const char (&name)[N]) {
    return joinText("json_extract(data, ", path(name), ")");
}
} // namespace sql

} // namespace korivano
