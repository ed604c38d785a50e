#pragma once

#include <QString>

namespace korivano {

inline const QString kDefaultDialogTitle = QStringLiteral("MESSAGE IMPORTANT");

// The single message and confirmation dialog of the main window. Each call
// returns only once the user has answered it, so at most one dialog is open.
// The application wires the modal overlay; tests hand in a scripted fake.
class DialogService {
public:
    virtual ~DialogService() = default;
    // Information: one "OK" button.
    virtual void showMessage(const QString& message, const QString& title = kDefaultDialogTitle) = 0;
    // Confirmation: "Annuler" (false) then "Confirmer" (true).
    virtual bool askConfirmation(const QString& message, const QString& title = kDefaultDialogTitle) = 0;
};

} // namespace korivano
