/*
 * Declares one plain struct per stored record kind, each pairing a static fromJson that builds it
 * from a JSON object with a toJson that writes it back. Member initialisers hold the defaults, and
 * for several fields fromJson passes the member's own initial value as its fallback, so changing
 * an initialiser here also changes what an absent field reads as. Records with a numeric id hold
 * it in std::optional. Settings and CyberSettings carry a fixed id that fromJson never reads, and
 * ServiceItem's id is text.
 */
#pragma once

#include "store/Json.h"

#include <QString>

#include <optional>
#include <vector>

namespace korivano {

// Typed views of the stored records. fromJson applies the readers' defaults to
// absent fields; toJson writes the fields that are set, optional ones only when
// they hold a value.

struct LineItem {
    QString label;
    double quantity = 0;
    double unitPrice = 0;

    static LineItem fromJson(const Json& j);
    Json toJson() const;
};

struct Transaction {
    std::optional<qint64> id;
    QString type;
    QString description;
    double amount = 0;
    QString date;
    // Empty when the record holds no numeric customerId; toJson then leaves the field out.
    std::optional<qint64> customerId;
    QString customerName;
    QString category;
    // Set only from a string field. Empty means the JSON has no such field.
    std::optional<QString> invoiceNumber;
    // Always written, as an empty array when there are no lines.
    std::vector<LineItem> lines;

    static Transaction fromJson(const Json& j);
    Json toJson() const;
};

struct Product {
    std::optional<qint64> id;
    QString name;
    // Also the fallback fromJson uses for an absent category.
    QString category = QStringLiteral("Fourniture");
    double purchasePrice = 0;
    double price = 0;
    qint64 stock = 0;
    // Kept when the stored unit is absent, empty or only whitespace; the same holds for
    // wholesaleUnit.
    QString detailUnit = QStringLiteral("Pièce");
    QString wholesaleUnit = QStringLiteral("Paquet");
    // fromJson never leaves it below 1.
    qint64 unitsPerWholesale = 1;
    double wholesalePrice = 0;
    QString createdAt;
    QString updatedAt;
    QString barcode; // empty: none, and the record has no such field

    static Product fromJson(const Json& j);
    Json toJson() const;
};

struct Media {
    std::optional<qint64> id;
    QString title;
    QString category;
    // Kept when the stored language is absent or blank.
    QString language = QStringLiteral("Non précisée");
    double rentalPrice = 0;
    // When the field is absent, fromJson falls back to rentalPrice, not to this 0.
    double salePrice = 0;
    bool isAvailable = true;
    QString posterBase64;
    QString barcode; // empty: none, and the record has no such field

    static Media fromJson(const Json& j);
    Json toJson() const;
    // toJson().dump(), written straight: an import stores thousands at once.
    std::string toText() const;
};

struct MediaPack {
    std::optional<qint64> id;
    QString name;
    // Also the fromJson fallback, and never below 1 after fromJson.
    qint64 filmCount = 5;
    QString genre = QStringLiteral("Drame");
    QString otherGenres;
    double price = 5000;
    QString createdAt;

    static MediaPack fromJson(const Json& j);
    Json toJson() const;
};

struct Rental {
    std::optional<qint64> id;
    qint64 mediaId = 0;
    qint64 customerId = 0;
    QString customerName;
    QString customerPhone;
    QString deliveryAddress;
    QString rentDate;
    QString expectedReturnDate;
    // Also the fromJson fallback for an absent status.
    QString status = QStringLiteral("active");
    std::optional<QString> returnDate;

    static Rental fromJson(const Json& j);
    Json toJson() const;
};

struct Settings {
    // fromJson never reads the id, so a parsed Settings has 1 here, which toJson writes out.
    qint64 id = 1;
    QString companyName;
    QString address;
    QString phone;
    QString email;
    QString nif;
    QString stat;
    QString rcs;
    QString logoBase64;
    QString invoiceFormat = QStringLiteral("A4");
    QString invoiceFontFamily = QStringLiteral("times");
    double invoiceFontSize = 11;
    double invoiceTableRows = 10;

    static Settings fromJson(const Json& j);
    Json toJson() const;
};

struct Customer {
    std::optional<qint64> id;
    QString name;
    QString companyName;
    QString address;
    QString phone;
    QString createdAt;

    static Customer fromJson(const Json& j);
    Json toJson() const;
};

struct ServiceItem {
    // Text rather than a number. fromJson turns a non-string id into its JSON text.
    QString id;
    QString name;
    double price = 0;
    bool isActive = true;
    QString createdAt;

    static ServiceItem fromJson(const Json& j);
    Json toJson() const;
};

struct Expense {
    std::optional<qint64> id;
    QString category;
    QString description;
    double amount = 0;
    QString date;

    static Expense fromJson(const Json& j);
    Json toJson() const;
};

struct CyberSettings {
    // As with Settings, fromJson does not read it.
    qint64 id = 1;
    double pricePerMinute = 0;
    double minimumAmount = 0;
    QString updatedAt;

    static CyberSettings fromJson(const Json& j);
    Json toJson() const;
};

struct CyberMachine {
    std::optional<qint64> id;
    QString pcNumber;
    bool isRunning = false;
    QString startedAt;
    qint64 elapsedSeconds = 0;
    QString createdAt;
    QString updatedAt;

    static CyberMachine fromJson(const Json& j);
    Json toJson() const;
};

struct UserAccount {
    std::optional<qint64> id;
    QString role;
    QString fullName;
    QString username;
    QString passwordHash;
    QString passwordSalt;
    QString secretQuestion;
    QString secretAnswerHash;
    QString secretAnswerSalt;
    // Both flags default to true, also for a stored account that lacks them.
    bool mustChangeProfile = true;
    bool active = true;
    QString createdAt;
    QString updatedAt;

    static UserAccount fromJson(const Json& j);
    Json toJson() const;
};

} // namespace korivano
