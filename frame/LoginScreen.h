#pragma once

#include "core/LoginCard.h"

#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace korivano {

class AuthCard;

// Shows the login card in its two modes and forwards the user's gestures to LoginCard.
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    // sharedDatabase: the accounts live on the shop's server, not on this machine alone.
    LoginScreen(Accounts& accounts, DialogService& dialogs, QWidget* parent = nullptr,
                bool sharedDatabase = false);

    static const QString offlineSubtitle;
    static const QString sharedSubtitle;

    LoginCard& card() { return m_card; }

private:
    void refresh();
    void submit();

    LoginCard m_card;
    AuthCard* m_view;
    QLineEdit* m_username;
    QLabel* m_passwordLabel;
    QLineEdit* m_password;
    QFrame* m_questionBox;
    QLabel* m_question;
    QLabel* m_answerLabel;
    QLineEdit* m_answer;
    QLabel* m_newPasswordLabel;
    QLineEdit* m_newPassword;
    QPushButton* m_submit;
    QPushButton* m_forgot;
    QPushButton* m_back;
    QFrame* m_hint;
    QLabel* m_pauseNote;
    QTimer* m_pauseTimer;
};

} // namespace korivano
