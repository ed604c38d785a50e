#include "store/Records.h"

#include <cmath>

namespace korivano {

namespace {

std::optional<qint64> optionalKey(const Json& j, const char* field) {
    const auto it = j.find(field);
    if (it == j.end() || !it->is_number())
        return std::nullopt;
    return static_cast<qint64>(it->get<double>());
}

qint64 integerField(const Json& j, const char* field, qint64 fallback) {
    const double v = readNumber(j, field);
    // Out of the integer range the conversion is undefined: read such a value as unreadable.
    return std::isfinite(v) && std::fabs(v) < 9.2e18 ? static_cast<qint64>(v) : fallback;
}

double amountField(const Json& j, const char* field, double fallback) {
    const double v = readNumber(j, field);
    return std::isnan(v) ? fallback : v;
}

void putKey(Json& j, const std::optional<qint64>& id) {
    if (id)
        j["id"] = *id;
}

Json text(const QString& s) {
    return toJson(s);
}

} // namespace

LineItem LineItem::fromJson(const Json& j) {
    return {textField(j, "label"), amountField(j, "quantity", 0), amountField(j, "unitPrice", 0)};
}

Json LineItem::toJson() const {
    return Json{
        {"label", text(label)}, {"quantity", numberJson(quantity)}, {"unitPrice", numberJson(unitPrice)}};
}

Transaction Transaction::fromJson(const Json& j) {
    Transaction t;
    t.id = optionalKey(j, "id");
    t.type = textField(j, "type");
    t.description = textField(j, "description");
    t.amount = amountField(j, "amount", 0);
    t.date = textField(j, "date");
    t.customerId = optionalKey(j, "customerId");
    t.customerName = textField(j, "customerName");
    t.category = textField(j, "category");
    if (j.contains("invoiceNumber") && j["invoiceNumber"].is_string())
        t.invoiceNumber = textField(j, "invoiceNumber");
    if (j.contains("lines") && j["lines"].is_array())
        for (const Json& line : j["lines"])
            t.lines.push_back(LineItem::fromJson(line));
    return t;
}

Json Transaction::toJson() const {
    Json j = Json::object();
    putKey(j, id);
    j["type"] = text(type);
    j["description"] = text(description);
    j["amount"] = numberJson(amount);
    j["date"] = text(date);
    if (customerId)
        j["customerId"] = *customerId;
    j["customerName"] = text(customerName);
    j["category"] = text(category);
    if (invoiceNumber)
        j["invoiceNumber"] = text(*invoiceNumber);
    Json list = Json::array();
    for (const LineItem& line : lines)
        list.push_back(line.toJson());
    j["lines"] = list;
    return j;
}

Product Product::fromJson(const Json& j) {
    Product p;
    p.id = optionalKey(j, "id");
    p.name = textField(j, "name");
    p.category = textField(j, "category", p.category);
    p.purchasePrice = amountField(j, "purchasePrice", 0);
    p.price = amountField(j, "price", 0);
    p.stock = integerField(j, "stock", 0);
    const QString detail = textField(j, "detailUnit").trimmed();
    p.detailUnit = detail.isEmpty() ? p.detailUnit : detail;
    const QString wholesale = textField(j, "wholesaleUnit").trimmed();
    p.wholesaleUnit = wholesale.isEmpty() ? p.wholesaleUnit : wholesale;
    p.unitsPerWholesale = std::max<qint64>(1, integerField(j, "unitsPerWholesale", 1));
    p.wholesalePrice = amountField(j, "wholesalePrice", 0);
    p.createdAt = textField(j, "createdAt");
    p.updatedAt = textField(j, "updatedAt");
    return p;
}

Json Product::toJson() const {
    Json j = Json::object();
    putKey(j, id);
    j["name"] = text(name);
    j["category"] = text(category);
    j["purchasePrice"] = numberJson(purchasePrice);
    j["price"] = numberJson(price);
    j["stock"] = stock;
    j["detailUnit"] = text(detailUnit);
    j["wholesaleUnit"] = text(wholesaleUnit);
    j["unitsPerWholesale"] = unitsPerWholesale;
    j["wholesalePrice"] = numberJson(wholesalePrice);
    j["createdAt"] = text(createdAt);
    j["updatedAt"] = text(updatedAt);
    return j;
}

Media Media::fromJson(const Json& j) {
    Media m;
    m.id = optionalKey(j, "id");
    m.title = textField(j, "title");
    m.category = textField(j, "category");
    const QString language = textField(j, "language").trimmed();
    m.language = language.isEmpty() ? m.language : language;
    m.rentalPrice = amountField(j, "rentalPrice", 0);
    m.salePrice = amountField(j, "salePrice", m.rentalPrice);
    m.isAvailable = boolField(j, "isAvailable", true);
    m.posterBase64 = textField(j, "posterBase64");
    return m;
}

Json Media::toJson() const {
    Json j = Json::object();
    putKey(j, id);
    j["title"] = text(title);
    j["category"] = text(category);
    j["language"] = text(language);
    j["rentalPrice"] = numberJson(rentalPrice);
    j["salePrice"] = numberJson(salePrice);
    j["isAvailable"] = isAvailable;
    j["posterBase64"] = text(posterBase64);
    return j;
}

std::string Media::toText() const {
    std::string out;
    out.reserve(static_cast<size_t>(160 + 3 * (title.size() + category.size() + language.size()) +
                                    posterBase64.size()));
    out += '{';
    if (id) {
        out += "\"id\":";
        out += std::to_string(*id);
        out += ',';
    }
    out += "\"title\":";
    appendJsonText(out, title);
    out += ",\"category\":";
    appendJsonText(out, category);
    out += ",\"language\":";
    appendJsonText(out, language);
    out += ",\"rentalPrice\":";
    appendJsonNumber(out, rentalPrice);
    out += ",\"salePrice\":";
    appendJsonNumber(out, salePrice);
    out += isAvailable ? ",\"isAvailable\":true" : ",\"isAvailable\":false";
    out += ",\"posterBase64\":";
    appendJsonText(out, posterBase64);
    out += '}';
    return out;
}

MediaPack MediaPack::fromJson(const Json& j) {
    MediaPack p;
    p.id = optionalKey(j, "id");
    p.name = textField(j, "name");
    p.filmCount = std::max<qint64>(1, integerField(j, "filmCount", 5));
    p.genre = textField(j, "genre", p.genre);
    p.otherGenres = textField(j, "otherGenres");
    p.price = amountField(j, "price", 5000);
    p.createdAt = textField(j, "createdAt");
    return p;
}

Json MediaPack::toJson() const {
    Json j = Json::object();
    putKey(j, id);
    j["name"] = text(name);
    j["filmCount"] = filmCount;
    j["genre"] = text(genre);
    j["otherGenres"] = text(otherGenres);
    j["price"] = numberJson(price);
    j["createdAt"] = text(createdAt);
    return j;
}

Rental Rental::fromJson(const Json& j) {
    Rental r;
    r.id = optionalKey(j, "id");
    r.mediaId = integerField(j, "mediaId", 0);
    r.customerId = integerField(j, "customerId", 0);
    r.customerName = textField(j, "customerName");
    r.customerPhone = textField(j, "customerPhone");
    r.deliveryAddress = textField(j, "deliveryAddress");
    r.rentDate = textField(j, "rentDate");
    r.expectedReturnDate = textField(j, "expectedReturnDate");
    r.status = textField(j, "status", r.status);
    if (j.contains("returnDate") && j["returnDate"].is_string())
        r.returnDate = textField(j, "returnDate");
    return r;
}

Json Rental::toJson() const {
    Json j = Json::object();
    putKey(j, id);
    j["mediaId"] = mediaId;
    j["customerId"] = customerId;
    j["customerName"] = text(customerName);
    j["customerPhone"] = text(customerPhone);
    j["deliveryAddress"] = text(deliveryAddress);
    j["rentDate"] = text(rentDate);
    j["expectedReturnDate"] = text(expectedReturnDate);
    j["status"] = text(status);
    if (returnDate)
        j["returnDate"] = text(*returnDate);
    return j;
}

Settings Settings::fromJson(const Json& j) {
    Settings s;
    s.companyName = textField(j, "companyName");
    s.address = textField(j, "address");
    s.phone = textField(j, "phone");
    s.email = textField(j, "email");
    s.nif = textField(j, "nif");
    s.stat = textField(j, "stat");
    s.rcs = textField(j, "rcs");
    s.logoBase64 = textField(j, "logoBase64");
    s.invoiceFormat = textField(j, "invoiceFormat");
    if (s.invoiceFormat.isEmpty())
        s.invoiceFormat = QStringLiteral("A4");
    s.invoiceFontFamily = textField(j, "invoiceFontFamily");
    if (s.invoiceFontFamily.isEmpty())
        s.invoiceFontFamily = QStringLiteral("times");
    const double size = readNumber(j, "invoiceFontSize");
    s.invoiceFontSize = std::isfinite(size) && size != 0 ? size : 11;
    const double rows = readNumber(j, "invoiceTableRows");
    s.invoiceTableRows = std::isfinite(rows) && rows != 0 ? rows : 10;
    return s;
}

Json Settings::toJson() const {
    return Json{{"id", id},
                {"companyName", text(companyName)},
                {"address", text(address)},
                {"phone", text(phone)},
                {"email", text(email)},
                {"nif", text(nif)},
                {"stat", text(stat)},
                {"rcs", text(rcs)},
                {"logoBase64", text(logoBase64)},
                {"invoiceFormat", text(invoiceFormat)},
                {"invoiceFontFamily", text(invoiceFontFamily)},
                {"invoiceFontSize", numberJson(invoiceFontSize)},
                {"invoiceTableRows", numberJson(invoiceTableRows)}};
}

Customer Customer::fromJson(const Json& j) {
    Customer c;
    c.id = optionalKey(j, "id");
    c.name = textField(j, "name");
    c.companyName = textField(j, "companyName");
    c.address = textField(j, "address");
    c.phone = textField(j, "phone");
    c.createdAt = textField(j, "createdAt");
    return c;
}

Json Customer::toJson() const {
    Json j = Json::object();
    putKey(j, id);
    j["name"] = text(name);
    j["companyName"] = text(companyName);
    j["address"] = text(address);
    j["phone"] = text(phone);
    j["createdAt"] = text(createdAt);
    return j;
}

ServiceItem ServiceItem::fromJson(const Json& j) {
    ServiceItem s;
    s.id = j.contains("id") && j["id"].is_string() ? textField(j, "id")
           : j.contains("id")                      ? QString::fromStdString(j["id"].dump())
                                                   : QString();
    s.name = textField(j, "name");
    s.price = amountField(j, "price", 0);
    s.isActive = boolField(j, "isActive", true);
    s.createdAt = textField(j, "createdAt");
    return s;
}

Json ServiceItem::toJson() const {
    return Json{{"id", text(id)},
                {"name", text(name)},
                {"price", numberJson(price)},
                {"isActive", isActive},
                {"createdAt", text(createdAt)}};
}

Expense Expense::fromJson(const Json& j) {
    Expense e;
    e.id = optionalKey(j, "id");
    e.category = textField(j, "category");
    e.description = textField(j, "description");
    e.amount = amountField(j, "amount", 0);
    e.date = textField(j, "date");
    return e;
}

Json Expense::toJson() const {
    Json j = Json::object();
    putKey(j, id);
    j["category"] = text(category);
    j["description"] = text(description);
    j["amount"] = numberJson(amount);
    j["date"] = text(date);
    return j;
}

CyberSettings CyberSettings::fromJson(const Json& j) {
    CyberSettings c;
    c.pricePerMinute = amountField(j, "pricePerMinute", 0);
    c.minimumAmount = amountField(j, "minimumAmount", 0);
    c.updatedAt = textField(j, "updatedAt");
    return c;
}

Json CyberSettings::toJson() const {
    return Json{{"id", id},
                {"pricePerMinute", numberJson(pricePerMinute)},
                {"minimumAmount", numberJson(minimumAmount)},
                {"updatedAt", text(updatedAt)}};
}

CyberMachine CyberMachine::fromJson(const Json& j) {
    CyberMachine m;
    m.id = optionalKey(j, "id");
    m.pcNumber = textField(j, "pcNumber");
    m.isRunning = boolField(j, "isRunning", false);
    m.startedAt = textField(j, "startedAt");
    m.elapsedSeconds = integerField(j, "elapsedSeconds", 0);
    m.createdAt = textField(j, "createdAt");
    m.updatedAt = textField(j, "updatedAt");
    return m;
}

Json CyberMachine::toJson() const {
    Json j = Json::object();
    putKey(j, id);
    j["pcNumber"] = text(pcNumber);
    j["isRunning"] = isRunning;
    j["startedAt"] = text(startedAt);
    j["elapsedSeconds"] = elapsedSeconds;
    j["createdAt"] = text(createdAt);
    j["updatedAt"] = text(updatedAt);
    return j;
}

UserAccount UserAccount::fromJson(const Json& j) {
    UserAccount a;
    a.id = optionalKey(j, "id");
    a.role = textField(j, "role");
    a.fullName = textField(j, "fullName");
    a.username = textField(j, "username");
    a.passwordHash = textField(j, "passwordHash");
    a.passwordSalt = textField(j, "passwordSalt");
    a.secretQuestion = textField(j, "secretQuestion");
    a.secretAnswerHash = textField(j, "secretAnswerHash");
    a.secretAnswerSalt = textField(j, "secretAnswerSalt");
    a.mustChangeProfile = boolField(j, "mustChangeProfile", true);
    a.active = boolField(j, "active", true);
    a.createdAt = textField(j, "createdAt");
    a.updatedAt = textField(j, "updatedAt");
    return a;
}

Json UserAccount::toJson() const {
    Json j = Json::object();
    putKey(j, id);
    j["role"] = text(role);
    j["fullName"] = text(fullName);
    j["username"] = text(username);
    j["passwordHash"] = text(passwordHash);
    j["passwordSalt"] = text(passwordSalt);
    j["secretQuestion"] = text(secretQuestion);
    j["secretAnswerHash"] = text(secretAnswerHash);
    j["secretAnswerSalt"] = text(secretAnswerSalt);
    j["mustChangeProfile"] = mustChangeProfile;
    j["active"] = active;
    j["createdAt"] = text(createdAt);
    j["updatedAt"] = text(updatedAt);
    return j;
}

} // namespace korivano
