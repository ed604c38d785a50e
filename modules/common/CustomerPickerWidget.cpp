/*
 * Builds a captioned combo box whose first entry is the counter customer, followed by one entry
 * per customer in the directory, and keeps it in step with the directory both ways. Picking an
 * entry calls select on the directory, and each changed signal from the directory rebuilds the
 * list and shows the directory's selected customer again.
 */
#include "modules/common/CustomerPickerWidget.h"

#include "core/Format.h"
#include "modules/common/logic/CustomerDirectory.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

namespace korivano {

CustomerPickerWidget::CustomerPickerWidget(CustomerDirectory& directory, const QString& label,
                                           QWidget* parent)
    : QWidget(parent)
    , m_directory(directory)
    , m_combo(new QComboBox(this)) {
    setObjectName(QStringLiteral("customerPicker"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* caption = new QLabel(label, this);
    caption->setObjectName(QStringLiteral("fieldCaption"));
    layout->addWidget(caption);
    m_combo->setObjectName(QStringLiteral("customerCombo"));
    m_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_combo->setMinimumContentsLength(16);
    layout->addWidget(m_combo);

    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        const QVariant id = m_combo->itemData(index);
        // The counter entry carries no data, so its invalid QVariant becomes nullopt, meaning no
        // customer is selected.
        m_directory.select(id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt);
    });
    connect(&m_directory, &CustomerDirectory::changed, this, &CustomerPickerWidget::refresh);
    refresh();
}

void CustomerPickerWidget::refresh() {
    // Blocking the combo's signals keeps the clear, the additions and setCurrentIndex from
    // emitting while the list is rebuilt.
    const QSignalBlocker block(m_combo);
    m_combo->clear();
    m_combo->addItem(QStringLiteral("Client comptoir / aucun client"));
    int current = 0;
    for (const Customer& c : m_directory.customers()) {
        m_combo->addItem(customerLabel(c), QVariant::fromValue(c.id.value_or(0)));
        // Only a customer with an id can match the selection. If none matches, current stays 0,
        // the counter entry. For example, with id 7 selected and held by the second customer,
        // current becomes 2.
        if (c.id && c.id == m_directory.selectedId())
            current = m_combo->count() - 1;
    }
    m_combo->setCurrentIndex(current);
}

} // namespace korivano
