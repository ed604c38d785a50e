/*
 * Converts each record struct to and from its JSON object form. Reading goes through small helpers
 * in the anonymous namespace, which replace absent or unusable numbers with a fallback; several
 * fromJson methods pass a struct's own initial value as that fallback. Writing always emits the
 * plain fields. Optional fields, and the Product and Media barcodes, are emitted only when they
 * hold a value. Media also has toText, which assembles the same object's text by hand from heads
 * joined at compile time, so it must be kept in step with Media::toJson field by field.
 */
#include "store/Records.h"

#include "store/Keys.h"

#include <cmath>

namespace korivano {

namespace {

// Only a JSON number gives a key; a string such as "12" or a null leaves it empty. The value goes
// through double and the cast truncates toward zero, so 12.9 reads as 12.
std::optional<qint64> optionalKey(const Json& j, const char* field) {
    const auto it = j.find(field);
    if (it == j.end() || !it->is_number())
        return std::nullopt;
    return static_cast<qint64>(it->get<double>());
}

// Whole-number reader for counts and foreign keys. readNumber's double is truncated toward zero,
// so 3.9 gives 3 and -2.5 gives -2. NaN and infinities give the fallback.
qint64 integerField(const Json& j, const char* field, qint64 fallback) {
    const double v = readNumber(j, field);
    // Out of the integer range the conversion is undefined: read such a value as unreadable.
    return std::isfinite(v) && std::fabs(v) < 9.2e18 ? static_cast<qint64>(v) : fallback;
}

// Only NaN is replaced by the fallback. An infinite value is returned as it is, unlike in
// integerField.
double amountField(const Json& j, const char* field, double fallback) {
    const double v = readNumber(j, field);
    return std::isnan(v) ? fallback : v;
}

// An unset id leaves the field out of the object rather than writing null.
void putKey(Json& j, const std::optional<qint64>& id) {
    if (id)
        j[key::kId] = *id;
}

Json text(const QString& s) {
    return toJson(s);
}

// ,"name": : the head of a member after the first, joined at compile time.
template <std::size_t N> consteval auto member(const char (&name)[N]) {
    return joinText(",\"", name, "\":");
}

} // namespace

// An absent or non-numeric quantity or unit price reads as 0 through amountField.
LineItem LineItem::fromJson(const Json& j) {
    return {textField(j, key::kLabel), amountField(j, key::kQuantity, 0), amountField(j, key::kUnitPrice, 0)};
}

Json LineItem::toJson() const {
    return Json{{key::kLabel, text(label)},
                {key::kQuantity, numberJson(quantity)},
                {key::kUnitPrice, numberJson(unitPrice)}};
}

Transaction Transaction::fromJson(const Json& j) {
    Transaction t;
    t.id = optionalKey(j, key::kId);
    t.type = textField(j, key::kType);
    t.description = textField(j, key::kDescription);
    t.amount = amountField(j, key::kAmount, 0);
    t.date = textField(j, key::kDate);
    t.customerId = optionalKey(j, key::kCustomerId);
    t.customerName = textField(j, key::kCustomerName);
    t.category = textField(j, key::kCategory);
    // Only a string sets invoiceNumber. An absent, null or numeric field leaves it empty, and
    // toJson then omits the field, so a numeric invoice number is not written back.
    if (j.contains(key::kInvoiceNumber) && j[key::kInvoiceNumber].is_string())
        t.invoiceNumber = textField(j, key::kInvoiceNumber);
    // A lines field that is not an array reads as no lines. Each element is handed to
    // LineItem::fromJson whatever its kind.
    if (j.contains(key::kLines) && j[key::kLines].is_array())
        for (const Json& line : j[key::kLines])
            t.lines.push_back(LineItem::fromJson(line));
    return t;
}

Json Transaction::toJson() const {
    Json j = Json::object();
    putKey(j, id);
    j[key::kType] = text(type);
    j[key::kDescription] = text(description);
    j[key::kAmount] = numberJson(amount);
    j[key::kDate] = text(date);
    if (customerId)
        j[key::kCustomerId] = *customerId;
    j[key::kCustomerName] = text(customerName);
    j[key::kCategory] = text(category);
    if (invoiceNumber)
        j[key::kInvoiceNumber] = text(*invoiceNumber);
    // lines is written every time, as an empty array when there are none.
    Json list = Json::array();
    for (const LineItem& line : lines)
        list.push_back(line.toJson());
    j[key::kLines] = list;
    return j;
}

Product Product::fromJson(const Json& j) {
    Product p;
    p.id = optionalKey(j, key::kId);
    p.name = textField(j, key::kName);
    // The struct's own initial value is the fallback, so an absent category reads as the
    // initialiser in Records.h.
    p.category = textField(j, key::kCategory, p.category);
    p.purchasePrice = amountField(j, key::kPurchasePrice, 0);
    p.price = amountField(j, key::kPrice, 0);
    p.stock = integerField(j, key::kStock, 0);
    // Whitespace-only units count as absent and keep the default. A given unit is stored trimmed,
    // so " Box " becomes "Box"; the wholesale unit below works the same way.
    const QString detail = textField(j, key::kDetailUnit).trimmed();
    p.detailUnit = detail.isEmpty() ? p.detailUnit : detail;
    const QString wholesale = textField(j, key::kWholesaleUnit).trimmed();
    p.wholesaleUnit = wholesale.isEmpty() ? p.wholesaleUnit : wholesale;
    // At least 1: a stored 0 or -3 reads as 1, and an absent field reads as 1 too.
    p.unitsPerWholesale = std::max<qint64>(1, integerField(j, key::kUnitsPerWholesale, 1));
    p.wholesalePrice = amountField(j, key::kWholesalePrice, 0);
    p.createdAt = textField(j, key::kCreatedAt);
    p.updatedAt = textField(j, key::kUpdatedAt);
    p.barcode = textField(j, key::kBarcode);
    return p;
}

Json Product::toJson() const {
    Json j = Json::object();
    putKey(j, id);
    j[key::kName] = text(name);
    j[key::kCategory] = text(category);
    j[key::kPurchasePrice] = numberJson(purchasePrice);
    j[key::kPrice] = numberJson(price);
    j[key::kStock] = stock;
    j[key::kDetailUnit] = text(detailUnit);
    j[key::kWholesaleUnit] = text(wholesaleUnit);
    j[key::kUnitsPerWholesale] = unitsPerWholesale;
    j[key::kWholesalePrice] = numberJson(wholesalePrice);
    j[key::kCreatedAt] = text(createdAt);
    j[key::kUpdatedAt] = text(updatedAt);
    if (!barcode.isEmpty())
        j[key::kBarcode] = text(barcode);
    return j;
}

Media Media::fromJson(const Json& j) {
    Media m;
    m.id = optionalKey(j, key::kId);
    m.title = textField(j, key::kTitle);
    m.category = textField(j, key::kCategory);
    const QString language = textField(j, key::kLanguage).trimmed();
    m.language = language.isEmpty() ? m.language : language;
    m.rentalPrice = amountField(j, key::kRentalPrice, 0);
    // Must stay after rentalPrice is read, since that value is the fallback here. A record with
    // rentalPrice 3000 and no usable salePrice gets salePrice 3000.
    m.salePrice = amountField(j, key::kSalePrice, m.rentalPrice);
    // A record without the flag counts as available.
    m.isAvailable = boolField(j, key::kIsAvailable, true);
    m.posterBase64 = textField(j, key::kPosterBase64);
    m.barcode = textField(j, key::kBarcode);
    return m;
}

Json Media::toJson() const {
    Json j = Json::object();
    putKey(j, id);
    j[key::kTitle] = text(title);
    j[key::kCategory] = text(category);
    j[key::kLanguage] = text(language);
    j[key::kRentalPrice] = numberJson(rentalPrice);
    j[key::kSalePrice] = numberJson(salePrice);
    j[key::kIsAvailable] = isAvailable;
    // Before the poster: the catalogue reads records up to the poster only.
    if (!barcode.isEmpty())
        j[key::kBarcode] = text(barcode);
    j[key::kPosterBase64] = text(posterBase64);
    return j;
}

// Mirrors toJson field by field, in the same order and with the same optional barcode. A field
// added to toJson must be added here too, or the two texts differ.
std::string Media::toText() const {
    static constexpr auto kIdHead = joinText("\"", key::kId, "\":");
    static constexpr auto kTitleHead = joinText("\"", key::kTitle, "\":");
    static constexpr auto kCategoryHead = member(key::kCategory);
    static constexpr auto kLanguageHead = member(key::kLanguage);
    static constexpr auto kRentalPriceHead = member(key::kRentalPrice);
    static constexpr auto kSalePriceHead = member(key::kSalePrice);
    static constexpr auto kAvailable = joinText(member(key::kIsAvailable), "true");
    static constexpr auto kUnavailable = joinText(member(key::kIsAvailable), "false");
    static constexpr auto kPosterHead = member(key::kPosterBase64);
    static constexpr auto kBarcodeHead = member(key::kBarcode);

    std::string out;
    // Reserves a fixed 160 bytes, plus three times the combined length of title, category and
    // language, plus the poster's length. Texts of 10, 5 and 12 characters with a 40000-byte
    // poster reserve 160 + 81 + 40000 bytes.
    out.reserve(static_cast<size_t>(160 + 3 * (title.size() + category.size() + language.size()) +
                                    posterBase64.size()));
    out += '{';
    // The id is the first member, so it carries its own trailing comma and the title head starts
    // without one. Every later head built by member() brings its leading comma.
    if (id) {
        out += kIdHead;
        out += std::to_string(*id);
        out += ',';
    }
    out += kTitleHead;
    appendJsonText(out, title);
    out += kCategoryHead;
    appendJsonText(out, category);
    out += kLanguageHead;
    appendJsonText(out, language);
    out += kRentalPriceHead;
    appendJsonNumber(out, rentalPrice);
    out += kSalePriceHead;
    appendJsonNumber(out, salePrice);
    // The flag is a whole precomputed piece, comma and key included, picked by the value.
    out += isAvailable ? kAvailable.view() : kUnavailable.view();
    if (!barcode.isEmpty()) {
        out += kBarcodeHead;
        appendJsonText(out, barcode);
    }
    out += kPosterHead;
    appendJsonText(out, posterBase64);
    out += '}';
    return out;
}

MediaPack MediaPack::fromJson(const Json& j) {
    MediaPack p;
    p.id = optionalKey(j, key::kId);
    p.name = textField(j, key::kName);
    // At least 1. An absent or unreadable count reads as 5, the struct's initial value.
    p.filmCount = std::max<qint64>(1, integerField(j, key::kFilmCount, 5));
    p.genre = textField(j, key::kGenre, p.genre);
    p.otherGenres = textField(j, key::kOtherGenres);
    // An absent or NaN price reads as 5000, not 0 as in the other records.
    p.price = amountField(j, key::kPrice, 5000);
    p.createdAt = textField(j, key::kCreatedAt);
    return p;
}

Json MediaPack::toJson() const {
    Json j = Json::object();
    putKey(j, id);
    j[key::kName] = text(name);
    j[key::kFilmCount] = filmCount;
    j[key::kGenre] = text(genre);
    j[key::kOtherGenres] = text(otherGenres);
    j[key::kPrice] = numberJson(price);
    j[key::kCreatedAt] = text(createdAt);
    return j;
}

Rental Rental::fromJson(const Json& j) {
    Rental r;
    r.id = optionalKey(j, key::kId);
    // Absent or unreadable media and customer ids read as 0, unlike Transaction's optional
    // customerId.
    r.mediaId = integerField(j, key::kMediaId, 0);
    r.customerId = integerField(j, key::kCustomerId, 0);
    r.customerName = textField(j, key::kCustomerName);
    r.customerPhone = textField(j, key::kCustomerPhone);
    r.deliveryAddress = textField(j, key::kDeliveryAddress);
    r.rentDate = textField(j, key::kRentDate);
    r.expectedReturnDate = textField(j, key::kExpectedReturnDate);
    // An absent status falls back to the struct's initial value.
    r.status = textField(j, key::kStatus, r.status);
    // As with invoiceNumber, only a string sets returnDate, and toJson writes it only when set.
    if (j.contains(key::kReturnDate) && j[key::kReturnDate].is_string())
        r.returnDate = textField(j, key::kReturnDate);
    return r;
}

Json Rental::toJson() const {
    Json j = Json::object();
    putKey(j, id);
    j[key::kMediaId] = mediaId;
    j[key::kCustomerId] = customerId;
    j[key::kCustomerName] = text(customerName);
    j[key::kCustomerPhone] = text(customerPhone);
    j[key::kDeliveryAddress] = text(deliveryAddress);
    j[key::kRentDate] = text(rentDate);
    j[key::kExpectedReturnDate] = text(expectedReturnDate);
    j[key::kStatus] = text(status);
    if (returnDate)
        j[key::kReturnDate] = text(*returnDate);
    return j;
}

Settings Settings::fromJson(const Json& j) {
    // The id field is never read, so a parsed Settings keeps the initialiser's id, which toJson
    // writes back.
    Settings s;
    s.companyName = textField(j, key::kCompanyName);
    s.address = textField(j, key::kAddress);
    s.phone = textField(j, key::kPhone);
    s.email = textField(j, key::kEmail);
    s.nif = textField(j, key::kNif);
    s.stat = textField(j, key::kStat);
    s.rcs = textField(j, key::kRcs);
    s.logoBase64 = textField(j, key::kLogoBase64);
    s.invoiceFormat = textField(j, key::kInvoiceFormat);
    // An empty format, whether absent or stored as an empty string, becomes A4. The font family
    // follows the same rule with times.
    if (s.invoiceFormat.isEmpty())
        s.invoiceFormat = QStringLiteral("A4");
    s.invoiceFontFamily = textField(j, key::kInvoiceFontFamily);
    if (s.invoiceFontFamily.isEmpty())
        s.invoiceFontFamily = QStringLiteral("times");
    const double size = readNumber(j, key::kInvoiceFontSize);
    // 0, NaN and infinities give 11, so a stored size of 0 reads as unset; any other value,
    // negative ones included, passes through. The row count works the same way with 10.
    s.invoiceFontSize = std::isfinite(size) && size != 0 ? size : 11;
    const double rows = readNumber(j, key::kInvoiceTableRows);
    s.invoiceTableRows = std::isfinite(rows) && rows != 0 ? rows : 10;
    return s;
}

Json Settings::toJson() const {
    return Json{{key::kId, id},
                {key::kCompanyName, text(companyName)},
                {key::kAddress, text(address)},
                {key::kPhone, text(phone)},
                {key::kEmail, text(email)},
                {key::kNif, text(nif)},
                {key::kStat, text(stat)},
                {key::kRcs, text(rcs)},
                {key::kLogoBase64, text(logoBase64)},
                {key::kInvoiceFormat, text(invoiceFormat)},
                {key::kInvoiceFontFamily, text(invoiceFontFamily)},
                {key::kInvoiceFontSize, numberJson(invoiceFontSize)},
                {key::kInvoiceTableRows, numberJson(invoiceTableRows)}};
}

Customer Customer::fromJson(const Json& j) {
    Customer c;
    c.id = optionalKey(j, key::kId);
    c.name = textField(j, key::kName);
    c.companyName = textField(j, key::kCompanyName);
    c.address = textField(j, key::kAddress);
    c.phone = textField(j, key::kPhone);
    c.createdAt = textField(j, key::kCreatedAt);
    return c;
}

Json Customer::toJson() const {
    Json j = Json::object();
    putKey(j, id);
    j[key::kName] = text(name);
    j[key::kCompanyName] = text(companyName);
    j[key::kAddress] = text(address);
    j[key::kPhone] = text(phone);
    j[key::kCreatedAt] = text(createdAt);
    return j;
}

ServiceItem ServiceItem::fromJson(const Json& j) {
    ServiceItem s;
    // A string id is taken as it is. Any other kind becomes its JSON text, so 42 gives "42" and
    // null gives "null". An absent id gives an empty string.
    s.id = j.contains(key::kId) && j[key::kId].is_string() ? textField(j, key::kId)
           : j.contains(key::kId)                          ? QString::fromStdString(j[key::kId].dump())
                                                           : QString();
    s.name = textField(j, key::kName);
    s.price = amountField(j, key::kPrice, 0);
    s.isActive = boolField(j, key::kIsActive, true);
    s.createdAt = textField(j, key::kCreatedAt);
    return s;
}

Json ServiceItem::toJson() const {
    // The id is always written as a string, so a numeric 42 read earlier comes back as "42".
    return Json{{key::kId, text(id)},
                {key::kName, text(name)},
                {key::kPrice, numberJson(price)},
                {key::kIsActive, isActive},
                {key::kCreatedAt, text(createdAt)}};
}

Expense Expense::fromJson(const Json& j) {
    Expense e;
    e.id = optionalKey(j, key::kId);
    e.category = textField(j, key::kCategory);
    e.description = textField(j, key::kDescription);
    e.amount = amountField(j, key::kAmount, 0);
    e.date = textField(j, key::kDate);
    return e;
}

Json Expense::toJson() const {
    Json j = Json::object();
    putKey(j, id);
    j[key::kCategory] = text(category);
    j[key::kDescription] = text(description);
    j[key::kAmount] = numberJson(amount);
    j[key::kDate] = text(date);
    return j;
}

CyberSettings CyberSettings::fromJson(const Json& j) {
    CyberSettings c;
    // As with Settings, the id is not read and keeps the initialiser's value.
    c.pricePerMinute = amountField(j, key::kPricePerMinute, 0);
    c.minimumAmount = amountField(j, key::kMinimumAmount, 0);
    c.updatedAt = textField(j, key::kUpdatedAt);
    return c;
}

Json CyberSettings::toJson() const {
    return Json{{key::kId, id},
                {key::kPricePerMinute, numberJson(pricePerMinute)},
                {key::kMinimumAmount, numberJson(minimumAmount)},
                {key::kUpdatedAt, text(updatedAt)}};
}

CyberMachine CyberMachine::fromJson(const Json& j) {
    CyberMachine m;
    m.id = optionalKey(j, key::kId);
    m.pcNumber = textField(j, key::kPcNumber);
    // A machine without the flag reads as stopped.
    m.isRunning = boolField(j, key::kIsRunning, false);
    m.startedAt = textField(j, key::kStartedAt);
    m.elapsedSeconds = integerField(j, key::kElapsedSeconds, 0);
    m.createdAt = textField(j, key::kCreatedAt);
    m.updatedAt = textField(j, key::kUpdatedAt);
    return m;
}

Json CyberMachine::toJson() const {
    Json j = Json::object();
    putKey(j, id);
    j[key::kPcNumber] = text(pcNumber);
    j[key::kIsRunning] = isRunning;
    j[key::kStartedAt] = text(startedAt);
    j[key::kElapsedSeconds] = elapsedSeconds;
    j[key::kCreatedAt] = text(createdAt);
    j[key::kUpdatedAt] = text(updatedAt);
    return j;
}

UserAccount UserAccount::fromJson(const Json& j) {
    UserAccount a;
    a.id = optionalKey(j, key::kId);
    a.role = textField(j, key::kRole);
    a.fullName = textField(j, key::kFullName);
    a.username = textField(j, key::kUsername);
    a.passwordHash = textField(j, key::kPasswordHash);
    a.passwordSalt = textField(j, key::kPasswordSalt);
    a.secretQuestion = textField(j, key::kSecretQuestion);
    a.secretAnswerHash = textField(j, key::kSecretAnswerHash);
    a.secretAnswerSalt = textField(j, key::kSecretAnswerSalt);
    // An account that lacks these flags reads as having to change its profile and as active.
    a.mustChangeProfile = boolField(j, key::kMustChangeProfile, true);
    a.active = boolField(j, key::kActive, true);
    a.createdAt = textField(j, key::kCreatedAt);
    a.updatedAt = textField(j, key::kUpdatedAt);
    return a;
}

Json UserAccount::toJson() const {
    Json j = Json::object();
    putKey(j, id);
    j[key::kRole] = text(role);
    j[key::kFullName] = text(fullName);
    j[key::kUsername] = text(username);
    j[key::kPasswordHash] = text(passwordHash);
    j[key::kPasswordSalt] = text(passwordSalt);
    j[key::kSecretQuestion] = text(secretQuestion);
    j[key::kSecretAnswerHash] = text(secretAnswerHash);
    j[key::kSecretAnswerSalt] = text(secretAnswerSalt);
    j[key::kMustChangeProfile] = mustChangeProfile;
    j[key::kActive] = active;
    j[key::kCreatedAt] = text(createdAt);
    j[key::kUpdatedAt] = text(updatedAt);
    return j;
}

} // namespace korivano
