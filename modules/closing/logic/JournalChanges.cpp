/*
 * Turns a settings-change journal entry, a JSON object with "before" and "after" sides, into
 * labelled old and new values ready to read. The kFields table gives each known table/key a French
 * label, a Kind and a rank. fieldOf finds the entry for a key, valueText writes a value according
 * to that Kind, and settingsChanges gathers keys from both sides, orders them by the table and
 * skips unchanged or bookkeeping fields. settingsChangesText joins the result into bullet lines.
 */
#include "modules/closing/logic/JournalChanges.h"

#include "core/Format.h"
#include "store/Json.h"
#include "store/Keys.h"

#include <QLocale>

#include <algorithm>
#include <iterator>

namespace korivano {

namespace {

// Selects how valueText writes a value: Text as is, Money through formatMoney, Choice through
// choiceLabel, Image as its type and size.
enum class Kind { Text, Money, Choice, Image };

// table and key identify a stored setting, and label replaces the key on screen. The field's
// position in kFields is its rank.
struct Field {
    const char* table;
    const char* key;
    const char* label;
    Kind kind = Kind::Text;
};

// In the order of the screens that edit them.
// clang-format off
const Field kFields[] = {
    {table::kSettings, key::kLogoBase64, "Logo", Kind::Image},
    {table::kSettings, key::kCompanyName, "Nom de la société multiservice"},
    {table::kSettings, key::kAddress, "Adresse physique"},
    {table::kSettings, key::kPhone, "Téléphone"},
    {table::kSettings, key::kEmail, "Email"},
    {table::kSettings, key::kNif, "NIF"},
    {table::kSettings, key::kStat, "STAT"},
    {table::kSettings, key::kRcs, "RCS"},
    {table::kSettings, key::kInvoiceFormat, "Format de facture", Kind::Choice},
    {table::kSettings, key::kInvoiceTableRows, "Nombre minimal de lignes du tableau"},
    {table::kSettings, key::kInvoiceFontFamily, "Police du nom du multiservice", Kind::Choice},
    {table::kSettings, key::kInvoiceFontSize, "Taille du nom du multiservice"},
    {table::kCyberSettings, key::kPricePerMinute, "Montant par minute", Kind::Money},
    {table::kCyberSettings, key::kMinimumAmount, "Montant minimal de connexion", Kind::Money},
};
// clang-format on

const Field* fieldOf(const QString& table, const std::string& key) {
    // This is a linear search. A key matches only within its own table, and an unknown key gives
    // nullptr.
    for (const Field& f : kFields)
        if (table == QLatin1String(f.table) && key == f.key)
            return &f;
    return nullptr;
}

// Codes not listed are returned unchanged.
QString choiceLabel(const QString& value) {
    static const QHash<QString, QString> labels = {
        {QStringLiteral("A4"), QStringLiteral("A4 (par défaut)")},
        {QStringLiteral("A5"), QStringLiteral("A5")},
        {QStringLiteral("THERMAL_80"), QStringLiteral("Thermique 80 mm")},
        {QStringLiteral("THERMAL_58"), QStringLiteral("Thermique 58 mm")},
        {QStringLiteral("times"), QStringLiteral("Times")},
        {QStringLiteral("helvetica"), QStringLiteral("Helvetica")},
        {QStringLiteral("courier"), QStringLiteral("Courier")},
    };
    return labels.value(value, value);
}

// Below 1024 the size is shown in octets, for example 1000 gives "1000 o". From 1024 up it is
// shown in kilo-octets with no decimals in French format, so 2048 gives "2 Ko".
QString size(qint64 bytes) {
    static const QLocale french(QLocale::French, QLocale::France);
    return bytes < 1024 ? QStringLiteral("%1 o").arg(bytes)
                        : QStringLiteral("%1 Ko").arg(french.toString(double(bytes) / 1024, 'f', 0));
}

// A data URL, or what the journal kept of a long one (its length and start).
QString imageText(const QString& start, qint64 length) {
    // The type is the text between "data:image/" (11 characters) and the first ';', upper-cased,
    // so "data:image/png;base64,…" gives "PNG". The byte count drops everything up to the comma
    // and takes 3/4 of the rest: a length of 1022 with the comma at 21 gives (1022−22)·3/4 = 750
    // bytes. Without a comma, the length itself is taken as bytes.
    const qsizetype comma = start.indexOf(u',');
    QString type;
    if (start.startsWith(QLatin1String("data:image/")))
        type = start.mid(11, start.indexOf(u';') - 11).toUpper();
    // Base64 holds three bytes in four characters.
    const qint64 bytes = comma > 0 ? (length - comma - 1) * 3 / 4 : length;
    return (type.isEmpty() ? QStringLiteral("image") : QStringLiteral("image ") + type) +
           QStringLiteral(" (") + size(bytes) + u')';
}

QString valueText(const Field* field, const Json* value) {
    // A missing value, null or an empty string shows as "(vide)" whatever the field's Kind.
    if (!value || value->is_null() || (value->is_string() && value->get_ref<const std::string&>().empty()))
        return QStringLiteral("(vide)");
    const Kind kind = field ? field->kind : Kind::Text;
    // An object with "length" and "start" is the journal's shortened form of a long image. A
    // length that is not an integer counts as 0.
    if (value->is_object() && value->contains("length") && value->contains("start"))
        return imageText(textField(*value, "start"),
                         (*value)["length"].is_number_integer() ? (*value)["length"].get<qint64>() : 0);
    // From a whole data URL, the first 64 characters are enough for the header, and the full size
    // gives the byte count.
    if (kind == Kind::Image && value->is_string())
        return imageText(QString::fromStdString(value->get_ref<const std::string&>().substr(0, 64)),
                         static_cast<qint64>(value->get_ref<const std::string&>().size()));
    if (kind == Kind::Money && value->is_number())
        return formatMoney(*value);
    if (value->is_boolean())
        return value->get<bool>() ? QStringLiteral("Oui") : QStringLiteral("Non");
    if (value->is_string()) {
        const QString text = QString::fromStdString(value->get_ref<const std::string&>());
        if (kind == Kind::Choice)
            return choiceLabel(text);
        // Long text is cut to 120 characters followed by an ellipsis.
        return text.size() > 120 ? text.left(120) + QStringLiteral("…") : text;
    }
    // Numbers that are not money appear as JSON writes them, for example 12 or 1.5.
    if (value->is_number())
        return QString::fromStdString(value->dump());
    // Arrays and other objects show as compact JSON with the same 120-character cut.
    const QString json = QString::fromStdString(value->dump());
    return json.size() > 120 ? json.left(120) + QStringLiteral("…") : json;
}

} // namespace

std::vector<FieldChange> settingsChanges(const QString& table, const QString& record) {
    // Parsing without exceptions yields a discarded value on bad input. That value fails
    // is_object, so the result is an empty list.
    const Json details = Json::parse(record.toStdString(), nullptr, false);
    if (!details.is_object() || !details.contains("before") || !details.contains("after"))
        return {};
    const Json empty = Json::object();
    // A side that is not an object counts as empty, so every field shows "(vide)" on that side.
    const Json& before = details["before"].is_object() ? details["before"] : empty;
    const Json& after = details["after"].is_object() ? details["after"] : empty;
    // Every field either side names, once; an older entry's whole records give
    // the unchanged fields too, which are left out here.
    std::vector<std::string> keys;
    // Each key is kept once, in first-seen order, "before" before "after".
    for (const Json* side : {&before, &after})
        for (auto it = side->begin(); it != side->end(); ++it)
            if (std::find(keys.begin(), keys.end(), it.key()) == keys.end())
                keys.push_back(it.key());
    // The rank is the key's position in kFields, and unknown keys all rank past the end.
    // stable_sort keeps those unknown keys in the order they were found.
    auto rank = [&](const std::string& key) {
        const Field* f = fieldOf(table, key);
        return f ? std::distance(std::begin(kFields), f) : std::ssize(kFields);
    };
    std::stable_sort(keys.begin(), keys.end(),
                     [&](const std::string& a, const std::string& b) { return rank(a) < rank(b); });
    std::vector<FieldChange> out;
    for (const std::string& key : keys) {
        if (key == key::kId || key == key::kUpdatedAt || key == key::kCreatedAt)
            continue;
        const auto b = before.find(key);
        const auto a = after.find(key);
        const Json* old = b == before.end() ? nullptr : &*b;
        const Json* now = a == after.end() ? nullptr : &*a;
        // Equal values are skipped, which removes the unchanged fields that older whole-record
        // entries carry. A key found on one side only shows "(vide)" on the other.
        if (old && now && *old == *now)
            continue;
        const Field* field = fieldOf(table, key);
        // The label comes from the table when the key is known, otherwise it is the raw key.
        out.push_back({field ? QString::fromUtf8(field->label) : QString::fromStdString(key),
                       valueText(field, old), valueText(field, now)});
    }
    return out;
}

QString settingsChangesText(const std::vector<FieldChange>& changes) {
    QString out;
    // Each change becomes one bullet line ending in a newline. No changes give an empty string.
    for (const FieldChange& c : changes)
        out += QStringLiteral("• %1 : %2 → %3\n").arg(c.label, c.before, c.after);
    return out;
}

} // namespace korivano
