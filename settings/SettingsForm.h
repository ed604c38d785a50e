#pragma once

#include "core/AppContext.h"
#include "store/Json.h"

#include <QObject>
#include <QString>

#include <optional>

namespace korivano {

// The typed number of the two invoice fields, clamped once its edit is finished: empty,
// 0 or not a number gives the default, below or above the range gives the bound.
double clampTableRows(const QString& typed); // 3 to 30, default 10
double clampFontSize(const QString& typed);  // 8 to 28, default 11

// The settings screen's form: a working copy of the settings record (id 1) that
// reaches the store only when the owner saves it, and the maintenance actions.
class SettingsForm : public QObject {
    Q_OBJECT
public:
    // The fields the form refuses to save, and why.
    struct Problem {
        QString field;
        QString message;
    };

    inline static const QString saved = QStringLiteral("Paramètres enregistrés avec succès !");
    inline static const QString logoLoaded = QStringLiteral(
        "Logo chargé avec succès. Cliquez sur Sauvegarder les modifications pour l’enregistrer.");
    inline static const QString logoUnreadable = QStringLiteral("Le fichier choisi n’a pas pu être lu.");
    inline static const QString requiredField = QStringLiteral("Veuillez renseigner ce champ.");
    inline static const QString invalidEmail = QStringLiteral("Veuillez saisir une adresse e-mail valide.");
    inline static const QString wholeNumber = QStringLiteral("Veuillez saisir un nombre entier.");

    explicit SettingsForm(const AppContext& context, QObject* parent = nullptr);
    const AppContext& context() const { return m_context; }

    bool isOwner() const;
    // Reads the stored record again, dropping every edit.
    void load();

    // companyName, address, phone, email, nif, stat, rcs, invoiceFormat, invoiceFontFamily.
    QString text(const QString& field) const;
    void setText(const QString& field, const QString& value);
    QString logo() const { return m_logo; }
    void setLogo(const QString& dataUrl);

    // The two numbers as shown. A keystroke keeps the text as typed, so that 12 can be
    // typed through 1; finishing the edit (and saving) clamps it.
    QString tableRows() const { return m_tableRows; }
    QString fontSize() const { return m_fontSize; }
    void setTableRows(const QString& typed) { m_tableRows = typed; }
    void setFontSize(const QString& typed) { m_fontSize = typed; }
    void finishNumbers();

    std::optional<Problem> validate() const;
    // "Sauvegarder les modifications": the whole record written back with id 1.
    // Gives the refused field when the form cannot be saved.
    std::optional<Problem> save();

    // The upload button: the picked PNG or JPEG file into the form.
    bool uploadLogo();
    void createBackup();
    void restoreBackup();
    void resetAllData();

Q_SIGNALS:
    // The form's contents changed as a whole (load, logo).
    void reloaded();

private:
    AppContext m_context;
    Record m_record;
    QString m_logo;
    QString m_tableRows;
    QString m_fontSize;
};

// True when text has the form of an e-mail address (name@domain.tld, no blanks).
bool looksLikeEmail(const QString& text);

} // namespace korivano
