/*
 * Keeps an editable copy of the settings record with id 1 and writes it back only on a save by the
 * owner. load fills the copy from the store, adding defaults, and emits reloaded so the screen
 * redraws. Text fields change through setText. The two invoice numbers are held as typed text, and
 * finishNumbers or save clamps them through the helpers below. save runs finishNumbers, then
 * validate, then the owner check, then the store write, then load again. The upload and
 * maintenance actions hand off to host and maintenance helpers, and reload the form after a
 * restore or reset that succeeded.
 */
#include "settings/SettingsForm.h"

#include "core/Accounts.h"
#include "core/DialogService.h"
#include "host/DataUrl.h"
#include "host/DiagnosticLog.h"
#include "host/HostServices.h"
#include "modules/common/logic/SearchText.h"
#include "settings/DataMaintenance.h"
#include "store/Keys.h"
#include "store/Store.h"

#include <QRegularExpression>

#include <cmath>

namespace korivano {

namespace {

// Only these fields are accepted by setText. load gives each of them a string value, so text() can
// read any of them.
const QStringList kTextFields = {QLatin1String(key::kCompanyName),
                                 QLatin1String(key::kAddress),
                                 QLatin1String(key::kPhone),
                                 QLatin1String(key::kEmail),
                                 QLatin1String(key::kNif),
                                 QLatin1String(key::kStat),
                                 QLatin1String(key::kRcs),
                                 QLatin1String(key::kInvoiceFormat),
                                 QLatin1String(key::kInvoiceFontFamily)};

// Gives NaN for empty, unparsable or infinite text. A comma counts as the decimal point, so "2,5"
// gives 2.5.
double typedNumber(const QString& typed) {
    QString text = typed.trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    if (text.isEmpty())
        return std::nan("");
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok && std::isfinite(v) ? v : std::nan("");
}

// Zero and NaN both fall back to the default. Any other value is pulled into [low, high]: for
// table rows, "-5" gives 3, "40" gives 30 and "12.5" stays 12.5, which validate then refuses as
// not whole.
double clamped(const QString& typed, double low, double high, double fallback) {
    const double v = typedNumber(typed);
    if (std::isnan(v) || v == 0)
        return fallback;
    return std::clamp(v, low, high);
}

// Whole values print without a decimal part, so 12.0 gives "12". Other values keep up to 17
// significant digits, so 12.5 gives "12.5".
QString numberText(double v) {
    return v == std::floor(v) ? QString::number(static_cast<qint64>(v)) : QString::number(v, 'g', 17);
}

// The text the field keeps: as typed while it is a number in range, else the clamped value.
QString shownAfterClamp(const QString& typed, double value) {
    // NaN never equals the value, so empty text becomes the default's text. For example, "" for
    // rows gives "10", "40" gives "30", and "12" stays "12".
    return typedNumber(typed) == value ? typed : numberText(value);
}

// A stored value that is zero or not finite is shown as the default, the same way clamped treats
// typed text.
QString storedNumberText(const Record& record, std::string_view field, double fallback) {
    const double v = readNumber(record, field);
    return numberText(std::isfinite(v) && v != 0 ? v : fallback);
}

} // namespace

double clampTableRows(const QString& typed) {
    return clamped(typed, 3, 30, 10);
}

double clampFontSize(const QString& typed) {
    return clamped(typed, 8, 28, 11);
}

bool looksLikeEmail(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^[^\\s@]+@[^\\s@.]+(\\.[^\\s@.]+)+$"));
    return pattern.match(text).hasMatch();
}

SettingsForm::SettingsForm(const AppContext& context, QObject* parent)
    : QObject(parent)
    , m_context(context) {
    load();
}

bool SettingsForm::isOwner() const {
    return m_context.accounts.isOwner();
}

void SettingsForm::load() {
    // Starts from an empty object, so a store with no settings record still gives a form with all
    // its defaults.
    m_record = Json::object();
    if (auto stored = m_context.store.get(table::kSettings, 1))
        m_record = std::move(*stored);
    // Every field the form shows is present, with the form's defaults for missing ones.
    for (const QString& field : kTextFields)
        if (!m_record.contains(field.toStdString()) || !m_record[field.toStdString()].is_string())
            m_record[field.toStdString()] = "";
    // The format and the font must always match one of the choices the screen offers, even when
    // the stored record has neither.
    if (text(QLatin1String(key::kInvoiceFormat)).isEmpty())
        m_record[key::kInvoiceFormat] = "A4";
    if (text(QLatin1String(key::kInvoiceFontFamily)).isEmpty())
        m_record[key::kInvoiceFontFamily] = "times";
    // The logo and the two numbers live outside m_record until save, so edits to them are dropped
    // by the next load.
    m_logo = textField(m_record, key::kLogoBase64);
    m_tableRows = storedNumberText(m_record, key::kInvoiceTableRows, 10);
    m_fontSize = storedNumberText(m_record, key::kInvoiceFontSize, 11);
    Q_EMIT reloaded();
}

QString SettingsForm::text(const QString& field) const {
    return textField(m_record, field.toStdString());
}

void SettingsForm::setText(const QString& field, const QString& value) {
    // Fields outside kTextFields are ignored. The numbers and the logo have their own setters.
    if (kTextFields.contains(field))
        m_record[field.toStdString()] = value.toStdString();
}

void SettingsForm::setLogo(const QString& dataUrl) {
    m_logo = dataUrl;
    Q_EMIT reloaded();
}

void SettingsForm::finishNumbers() {
    m_tableRows = shownAfterClamp(m_tableRows, clampTableRows(m_tableRows));
    m_fontSize = shownAfterClamp(m_fontSize, clampFontSize(m_fontSize));
}

// Returns only the first problem, checked in this order: the required fields, the e-mail, rows,
// then font size. An empty e-mail is allowed.
std::optional<SettingsForm::Problem> SettingsForm::validate() const {
    for (const char* field : {key::kCompanyName, key::kAddress, key::kPhone})
        if (text(QLatin1String(field)).isEmpty())
            return Problem{QLatin1String(field), requiredField};
    const QString email = text(QLatin1String(key::kEmail)).trimmed();
    if (!email.isEmpty() && !looksLikeEmail(email))
        return Problem{QLatin1String(key::kEmail), invalidEmail};
    const double rows = clampTableRows(m_tableRows);
    if (rows != std::floor(rows))
        return Problem{QLatin1String(key::kInvoiceTableRows), wholeNumber};
    const double size = clampFontSize(m_fontSize);
    if (size != std::floor(size))
        return Problem{QLatin1String(key::kInvoiceFontSize), wholeNumber};
    return std::nullopt;
}

std::optional<SettingsForm::Problem> SettingsForm::save() {
    // The texts are clamped before anything else, so the screen, which calls showNumbers after
    // this, shows exactly the values that will be stored.
    finishNumbers();
    if (auto problem = validate())
        return problem;
    // A non-owner gets a message rather than a Problem, so nothing is marked invalid on the
    // screen.
    if (!isOwner()) {
        m_context.dialogs.showMessage(maintenanceTexts::ownerOnly);
        return std::nullopt;
    }
    Record record = m_record; // fields the form does not show travel through
    record[key::kId] = 1;
    record[key::kEmail] = text(QLatin1String(key::kEmail)).trimmed().toStdString();
    record[key::kLogoBase64] = m_logo.toStdString();
    record[key::kInvoiceTableRows] = numberJson(clampTableRows(m_tableRows));
    record[key::kInvoiceFontSize] = numberJson(clampFontSize(m_fontSize));
    // On failure the edits stay in the form, because load is not called, so the owner can try
    // again.
    try {
        m_context.store.put(table::kSettings, std::move(record));
    } catch (const std::exception& e) {
        diagnosticLog::write(QStringLiteral("Enregistrement des paramètres impossible : ") +
                             QString::fromUtf8(e.what()));
        m_context.dialogs.showMessage(storeWriteFailed(e));
        return std::nullopt;
    }
    m_context.dialogs.showMessage(saved);
    // Reloading emits reloaded, so the screen shows the record as it was stored.
    load();
    return std::nullopt;
}

bool SettingsForm::uploadLogo() {
    const auto chosen = m_context.host.openDialog(
        {QStringLiteral("Choisir le logo"),
         false,
         {FileFilter{QStringLiteral("Image PNG ou JPEG"),
                     {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg")}}}});
    // A dialog error is only logged. The rest of the method still runs: a path is used if one came
    // back, and otherwise false is returned with no message.
    if (chosen.error)
        diagnosticLog::write(QStringLiteral("Choix du logo impossible : ") + *chosen.error);
    if (!chosen.path)
        return false;
    QString error;
    const auto dataUrl = readFileAsDataUrl(*chosen.path, &error);
    if (!dataUrl) {
        diagnosticLog::write(QStringLiteral("Lecture du logo impossible : ") + error);
        m_context.dialogs.showMessage(logoUnreadable);
        return false;
    }
    // The logo goes only into the form. It reaches the store on the next save.
    setLogo(*dataUrl);
    m_context.dialogs.showMessage(logoLoaded);
    return true;
}

void SettingsForm::createBackup() {
    korivano::createBackup(m_context);
}

void SettingsForm::restoreBackup() {
    // The form reloads only when the helper reports success, so a cancelled or failed restore
    // keeps the current edits.
    if (korivano::restoreBackup(m_context))
        load();
}

void SettingsForm::resetAllData() {
    if (korivano::resetAllData(m_context))
        load();
}

} // namespace korivano
