/*
 * Drives the login card over Accounts. submitLogin tries the typed credentials unless a failure
 * pause is running. Recovery is a two-step exchange: the first submitRecovery fetches the user's
 * question, and the second sends the answer with a new password. Errors go to the dialog service,
 * and changed() tells the view to redraw the mode, the question or the pause note.
 */
#include "core/LoginCard.h"

#include "core/Accounts.h"
#include "core/DialogService.h"

namespace korivano {

LoginCard::LoginCard(Accounts& accounts, DialogService& dialogs, QObject* parent)
    : QObject(parent)
    , m_accounts(accounts)
    , m_dialogs(dialogs) {}

QString LoginCard::title() const {
    return m_mode == Mode::Login ? QStringLiteral("Connexion") : QStringLiteral("Récupération hors ligne");
}

int LoginCard::pause() const {
    return m_accounts.loginPause();
}

QString LoginCard::pauseNote() const {
    const int seconds = pause();
    return seconds > 0
               ? QStringLiteral("Trop d’essais infructueux : nouvel essai possible dans %1 s.").arg(seconds)
               : QString();
}

bool LoginCard::submitLogin() {
    // changed() still fires, so the view redraws the note with the seconds left.
    if (pause() > 0) {
        Q_EMIT changed();
        return false;
    }
    // Copies: a successful login replaces the screen that owns this card.
    const QString error = m_accounts.login(username, password);
    if (error.isEmpty())
        return true;
    m_dialogs.showMessage(error);
    Q_EMIT changed(); // a pause may begin
    return false;
}

void LoginCard::showRecovery() {
    m_mode = Mode::Recovery;
    Q_EMIT changed();
}

bool LoginCard::submitRecovery() {
    // Which step runs depends only on m_question being non-empty; backToLogin clears it, so the
    // next recovery starts again with a fresh question.
    if (!hasQuestion()) {
        const Accounts::Question q = m_accounts.getRecoveryQuestion(username);
        if (!q.error.isEmpty()) {
            m_dialogs.showMessage(q.error);
            return false;
        }
        m_question = q.text;
        Q_EMIT changed();
        return true;
    }
    const QString error = m_accounts.resetPassword(username, answer, newPassword);
    if (!error.isEmpty()) {
        m_dialogs.showMessage(error);
        return false;
    }
    m_dialogs.showMessage(QStringLiteral("Mot de passe réinitialisé avec succès."));
    password.clear();
    backToLogin();
    return true;
}

void LoginCard::backToLogin() {
    m_mode = Mode::Login;
    m_question.clear();
    answer.clear();
    newPassword.clear();
    Q_EMIT changed();
}

} // namespace korivano
