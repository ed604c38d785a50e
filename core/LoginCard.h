#pragma once

#include <QObject>
#include <QString>

namespace korivano {

class Accounts;
class DialogService;

// The state of the login card: login mode, or offline recovery with its
// question once obtained. Failures are shown in the message dialog; the
// fields keep what was typed.
class LoginCard : public QObject {
    Q_OBJECT
public:
    enum class Mode { Login, Recovery };

    LoginCard(Accounts& accounts, DialogService& dialogs, QObject* parent = nullptr);

    Mode mode() const { return m_mode; }
    QString title() const;
    // True once the recovery question is shown: the user name is locked then.
    bool hasQuestion() const { return !m_question.isEmpty(); }
    const QString& question() const { return m_question; }

    QString username;
    QString password;
    QString answer;
    QString newPassword;

    // Seconds before a login is accepted again after repeated failures (0: now),
    // and the card's note saying so (empty when there is no pause).
    int pause() const;
    QString pauseNote() const;

    // A try during the pause is refused without a message: the card shows the pause.
    bool submitLogin();
    void showRecovery();
    // Recovery mode: asks for the question, then resets the password.
    bool submitRecovery();
    void backToLogin();

Q_SIGNALS:
    // The mode, the question or the emptied fields changed.
    void changed();

private:
    Accounts& m_accounts;
    DialogService& m_dialogs;
    Mode m_mode = Mode::Login;
    QString m_question;
};

} // namespace korivano
