#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace korivano {

// The white card centred on the dark background that the login, recovery and
// first-use screens share: icon, title, subtitle, the screen's form, and the
// line " Comptes protégés localement" at its foot.
class AuthCard : public QWidget {
    Q_OBJECT
public:
    AuthCard(const QString& icon, int width, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle);
    QVBoxLayout* body() const { return m_body; }

    // A caption above a field, as the forms of the card show them.
    static QLabel* fieldLabel(const QString& text, QWidget* parent);

private:
    QLabel* m_title;
    QLabel* m_subtitle;
    QVBoxLayout* m_body;
};

} // namespace korivano
