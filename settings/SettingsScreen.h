#pragma once

#include "core/AppContext.h"

#include <QMap>
#include <QWidget>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace korivano {

class SettingsForm;

// The "Paramètres" screen: the company details and invoice presentation, the
// logo, backup and restore, and the folded advanced zone with the reset. A
// cashier sees only "Accès réservé au propriétaire.".
class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    SettingsScreen(const AppContext& context, QWidget* parent = nullptr);
    ~SettingsScreen() override;

    SettingsForm& form() { return *m_form; }
    static const QString moduleId;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QFrame* buildCompany(QWidget* parent);
    QFrame* buildBackup(QWidget* parent);
    QFrame* buildAdvanced(QWidget* parent);
    QLineEdit* addField(const QString& field, const QString& label, QWidget* parent);
    QComboBox* addChoice(const QString& field, const QString& label,
                         const QList<QPair<QString, QString>>& choices, QWidget* parent);
    void refresh();
    void showLogo();
    void showNumbers();
    void save();
    void setAdvancedOpen(bool open);
    void setAdvancedDimmed(bool dimmed);

    SettingsForm* m_form = nullptr;
    QWidget* m_body = nullptr;
    QMap<QString, QWidget*> m_fields;     // by record field
    QMap<QString, QWidget*> m_fieldBoxes; // caption and field together, placed in the grids
    QLabel* m_logo = nullptr;
    QLabel* m_problem = nullptr;
    QFrame* m_advanced = nullptr;
    QWidget* m_advancedBody = nullptr;
    QPushButton* m_advancedToggle = nullptr;
};

} // namespace korivano
