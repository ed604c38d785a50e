/*
 * Backs the first-use profile form. The constructor prefills the names from the current account,
 * and `submit()` hands every field to `Accounts::completeProfile`. `submit()` then shows the error
 * text that comes back, or a success message.
 */
#include "core/ProfileCard.h"

#include "core/Accounts.h"
#include "core/DialogService.h"

namespace korivano {

ProfileCard::ProfileCard(Accounts& accounts, DialogService& dialogs, QObject* parent)
    : QObject(parent)
    , m_accounts(accounts)
    , m_dialogs(dialogs) {
    // With no current user, both names start empty.
    if (const auto& user = accounts.currentUser()) {
        fullName = user->fullName;
        username = user->username;
    }
}

bool ProfileCard::submit() {
    // An index outside the question list passes an empty question on, and `completeProfile`
    // decides whether that is acceptable.
    const QString question = questionIndex >= 0 && questionIndex < recoveryQuestions().size()
                                 ? recoveryQuestions().at(questionIndex)
                                 : QString();
    // Local copies: success replaces the screen that owns this card.
    DialogService& dialogs = m_dialogs;
    // An empty return means success; any other text is the message shown to the user.
    const QString error =
        m_accounts.completeProfile(fullName, username, password, confirmation, question, answer);
    if (!error.isEmpty()) {
        dialogs.showMessage(error);
        // The fields are left as typed, so the user can correct them and submit again.
        return false;
    }
    dialogs.showMessage(QStringLiteral("Profil sécurisé et récupération hors ligne configurés avec succès."));
    return true;
}

} // namespace korivano
