#include "settings/SettingsForm.h"

#include "core/Accounts.h"
#include "core/DialogService.h"
#include "host/DataUrl.h"
#include "host/DiagnosticLog.h"
#include "host/HostServices.h"
#include "modules/common/SearchText.h"
#include "settings/DataMaintenance.h"
#include "store/Store.h"

#include <QRegularExpression>

#include <cmath>

namespace korivano {

namespace {

const QStringList kTextFields = {
    QStringLiteral("companyName"), QStringLiteral("address"),       QStringLiteral("phone"),
    QStringLiteral("email"),       QStringLiteral("nif"),           QStringLiteral("stat"),
    QStringLiteral("rcs"),         QStringLiteral("invoiceFormat"), QStringLiteral("invoiceFontFamily")};

double typedNumber(const QString& typed) {
    QString text = typed.trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    if (text.isEmpty())
        return std::nan("");
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok && std::isfinite(v) ? v : std::nan("");
}

double clamped(const QString& typed, double low, double high, double fallback) {
    const double v = typedNumber(typed);
    if (std::isnan(v) || v == 0)
        return fallback;
    return std::clamp(v, low, high);
}

QString numberText(double v) {
    return v == std::floor(v) ? QString::number(static_cast<qint64>(v)) : QString::number(v, 'g', 17);
}

// The text the field keeps: as typed while it is a number in range, else the clamped value.
QString shownAfterClamp(const QString& typed, double value) {
    return typedNumber(typed) == value ? typed : numberText(value);
}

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
    m_record = Json::object();
    if (auto stored = m_context.store.get("settings", 1))
        m_record = std::move(*stored);
    // Every field the form shows is present, with the form's defaults for missing ones.
    for (const QString& field : kTextFields)
        if (!m_record.contains(field.toStdString()) || !m_record[field.toStdString()].is_string())
            m_record[field.toStdString()] = "";
    if (text(QStringLiteral("invoiceFormat")).isEmpty())
        m_record["invoiceFormat"] = "A4";
    if (text(QStringLiteral("invoiceFontFamily")).isEmpty())
        m_record["invoiceFontFamily"] = "times";
    m_logo = textField(m_record, "logoBase64");
    m_tableRows = storedNumberText(m_record, "invoiceTableRows", 10);
    m_fontSize = storedNumberText(m_record, "invoiceFontSize", 11);
    Q_EMIT reloaded();
}

QString SettingsForm::text(const QString& field) const {
    return textField(m_record, field.toStdString());
}

void SettingsForm::setText(const QString& field, const QString& value) {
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

std::optional<SettingsForm::Problem> SettingsForm::validate() const {
    for (const char* field : {"companyName", "address", "phone"})
        if (text(QLatin1String(field)).isEmpty())
            return Problem{QLatin1String(field), requiredField};
    const QString email = text(QStringLiteral("email")).trimmed();
    if (!email.isEmpty() && !looksLikeEmail(email))
        return Problem{QStringLiteral("email"), invalidEmail};
    const double rows = clampTableRows(m_tableRows);
    if (rows != std::floor(rows))
        return Problem{QStringLiteral("invoiceTableRows"), wholeNumber};
    const double size = clampFontSize(m_fontSize);
    if (size != std::floor(size))
        return Problem{QStringLiteral("invoiceFontSize"), wholeNumber};
    return std::nullopt;
}

std::optional<SettingsForm::Problem> SettingsForm::save() {
    finishNumbers();
    if (auto problem = validate())
        return problem;
    if (!isOwner()) {
        m_context.dialogs.showMessage(maintenanceTexts::ownerOnly);
        return std::nullopt;
    }
    Record record = m_record; // fields the form does not show travel through
    record["id"] = 1;
    record["email"] = text(QStringLiteral("email")).trimmed().toStdString();
    record["logoBase64"] = m_logo.toStdString();
    record["invoiceTableRows"] = numberJson(clampTableRows(m_tableRows));
    record["invoiceFontSize"] = numberJson(clampFontSize(m_fontSize));
    try {
        m_context.store.put("settings", std::move(record));
    } catch (const std::exception& e) {
        diagnosticLog::write(QStringLiteral("Enregistrement des paramètres impossible : ") +
                             QString::fromUtf8(e.what()));
        m_context.dialogs.showMessage(kStoreWriteFailed);
        return std::nullopt;
    }
    m_context.dialogs.showMessage(saved);
    load();
    return std::nullopt;
}

bool SettingsForm::uploadLogo() {
    const auto chosen = m_context.host.openDialog(
        {QStringLiteral("Choisir le logo"),
         false,
         {FileFilter{QStringLiteral("Image PNG ou JPEG"),
                     {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg")}}}});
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
    setLogo(*dataUrl);
    m_context.dialogs.showMessage(logoLoaded);
    return true;
}

void SettingsForm::createBackup() {
    korivano::createBackup(m_context);
}

void SettingsForm::restoreBackup() {
    if (korivano::restoreBackup(m_context))
        load();
}

void SettingsForm::resetAllData() {
    if (korivano::resetAllData(m_context))
        load();
}

} // namespace korivano
