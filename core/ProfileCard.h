#pragma once

#include <QObject>
#include <QString>

namespace korivano {

class Accounts;
class DialogService;

// The mandatory first-use profile of the current user: new names, new password
// and the recovery question. The form keeps its content after a refusal.
class ProfileCard : public QObject {
    Q_OBJECT
public:
    ProfileCard(Accounts& accounts, DialogService& dialogs, QObject* parent = nullptr);

    QString fullName; // prefilled with the account's current values
    QString username;
    QString password;
    QString confirmation;
    int questionIndex = 0; // into recoveryQuestions()
    QString answer;

    bool submit();

private:
    Accounts& m_accounts;
    DialogService& m_dialogs;
};

} // namespace korivano
