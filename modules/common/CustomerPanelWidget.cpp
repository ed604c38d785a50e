#include "modules/common/CustomerPanelWidget.h"

#include "core/Format.h"
#include "modules/common/CustomerDirectory.h"
#include "modules/common/PanelParts.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace korivano {

namespace {
constexpr int kRowHeight = 52;
constexpr int kVisibleRows = 6;
constexpr int kAddressRole = Qt::UserRole + 1;
constexpr int kIdRole = Qt::UserRole + 2;
constexpr int kSideBySideWidth = 860;
} // namespace

// The customers as list rows: label, address, tick. Customers accumulate over
// the years, so the list is a view over the directory rather than a widget per row.
class CustomerListModel : public QAbstractListModel {
public:
    explicit CustomerListModel(CustomerDirectory& directory, QObject* parent)
        : QAbstractListModel(parent)
        , m_directory(directory) {}

    // A tick or an edit keeps the rows (and the scroll position); a new count resets them.
    void refresh() {
        const int rows = rowCount();
        if (rows == m_shownRows) {
            if (rows > 0)
                Q_EMIT dataChanged(index(0), index(rows - 1));
            return;
        }
        beginResetModel();
        m_shownRows = rows;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_directory.customers().size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const Customer& c = m_directory.customers()[static_cast<size_t>(index.row())];
        const qint64 id = c.id.value_or(0);
        switch (role) {
        case Qt::DisplayRole:
            return customerLabel(c);
        case kAddressRole:
            return c.address;
        case kIdRole:
            return id;
        case Qt::CheckStateRole:
            return m_directory.isTicked(id) ? Qt::Checked : Qt::Unchecked;
        default:
            return {};
        }
    }

private:
    CustomerDirectory& m_directory;
    int m_shownRows = 0;
};

// A tick box, the customer label in bold and the address under it.
class CustomerRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // In two columns each row is half the list wide; 0 takes the whole width.
    int columnWidth = 0;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {columnWidth > 0 ? columnWidth : option.rect.width(), kRowHeight};
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->save();
        const QRect r = option.rect;
        if (index.row() % 2)
            painter->fillRect(r, QColor(0xfa, 0xf6, 0xf6));
        painter->setPen(QColor(0xee, 0xe6, 0xe6));
        painter->drawLine(r.bottomLeft(), r.bottomRight());

        QStyleOptionButton box;
        box.rect = QRect(r.left() + 10, r.top() + (r.height() - 18) / 2, 18, 18);
        box.state =
            QStyle::State_Enabled |
            (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);

        const QRect textRect = r.adjusted(40, 7, -10, -7);
        QFont bold = option.font;
        bold.setBold(true);
        painter->setFont(bold);
        painter->setPen(QColor(0x1a, 0x1a, 0x1a));
        const QFontMetrics boldMetrics(bold);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop,
                          boldMetrics.elidedText(index.data().toString(), Qt::ElideRight, textRect.width()));
        painter->setFont(option.font);
        painter->setPen(QColor(0x7a, 0x6e, 0x6f));
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignBottom,
                          option.fontMetrics.elidedText(index.data(kAddressRole).toString(), Qt::ElideRight,
                                                        textRect.width()));
        painter->restore();
    }
};

namespace {

QLineEdit* formField(const QString& placeholder, const QString& objectName, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(placeholder);
    return field;
}

} // namespace

CustomerPanelWidget::CustomerPanelWidget(CustomerDirectory& directory, QWidget* parent,
                                         Arrangement arrangement)
    : QWidget(parent)
    , m_directory(directory)
    , m_model(new CustomerListModel(directory, this))
    , m_arrangement(arrangement) {
    setObjectName(QStringLiteral("customerPanel"));
    QFrame* card = nullptr;
    QVBoxLayout* outer = panelParts::fillWithCard(this, card);
    outer->addWidget(panelParts::title(QStringLiteral("Client pour facture"), card));
    outer->addWidget(panelParts::text(directory.texts().explanation, card));
    // The form and the list: one above the other, or side by side on a wide panel.
    m_parts = new QBoxLayout(QBoxLayout::TopToBottom);
    m_parts->setSpacing(10);
    outer->addLayout(m_parts);
    auto* layout = new QVBoxLayout;
    layout->setSpacing(10);
    m_parts->addLayout(layout, 1);

    layout->addWidget(panelParts::subTitle(QStringLiteral("Nouveau client"), card));
    m_name = formField(QStringLiteral("Nom individuel"), QStringLiteral("customerName"), card);
    m_company =
        formField(QStringLiteral("Raison sociale / société"), QStringLiteral("customerCompany"), card);
    m_address = formField(QStringLiteral("Adresse complète"), QStringLiteral("customerAddress"), card);
    m_phone = formField(QStringLiteral("Téléphone"), QStringLiteral("customerPhone"), card);
    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    grid->addWidget(m_name, 0, 0);
    grid->addWidget(m_company, 0, 1);
    grid->addWidget(m_address, 1, 0);
    grid->addWidget(m_phone, 1, 1);
    layout->addLayout(grid);
    auto* save = new QPushButton(QStringLiteral("Enregistrer le client"), card);
    save->setObjectName(QStringLiteral("saveCustomer"));
    save->setProperty("accent", true);
    save->setCursor(Qt::PointingHandCursor);
    layout->addWidget(save);

    if (m_arrangement == Arrangement::SideBySideWhenWide) {
        layout->addStretch(1);
        layout = new QVBoxLayout;
        layout->setSpacing(10);
        m_parts->addLayout(layout, 1);
    }
    auto* listHead = new QHBoxLayout;
    listHead->addWidget(panelParts::subTitle(QStringLiteral("Clients déjà saisis"), card), 1);
    auto* remove = new QPushButton(QStringLiteral("Supprimer cochés"), card);
    remove->setObjectName(QStringLiteral("deleteCustomers"));
    remove->setProperty("danger", true);
    remove->setCursor(Qt::PointingHandCursor);
    listHead->addWidget(remove);
    if (m_arrangement == Arrangement::Stacked)
        layout->addSpacing(6);
    layout->addLayout(listHead);

    m_listPages = new QStackedWidget(card);
    auto* none = new QLabel(QStringLiteral("Aucun client enregistré."), m_listPages);
    none->setObjectName(QStringLiteral("emptyText"));
    none->setAlignment(Qt::AlignCenter);
    m_listPages->addWidget(none);
    m_list = new QListView(m_listPages);
    m_list->setObjectName(QStringLiteral("customerList"));
    m_list->setModel(m_model);
    m_delegate = new CustomerRowDelegate(m_list);
    m_list->setItemDelegate(m_delegate);
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setCursor(Qt::PointingHandCursor);
    m_listPages->addWidget(m_list);
    layout->addWidget(m_listPages);
    if (m_arrangement == Arrangement::SideBySideWhenWide)
        layout->addStretch(1);

    // The fields write straight into the directory's form; a required field
    // loses its red border as soon as something is typed into it.
    const auto bind = [this](QLineEdit* field, QString CustomerDirectory::Form::*member) {
        connect(field, &QLineEdit::textEdited, this, [this, field, member](const QString& text) {
            m_directory.form.*member = text;
            panelParts::markInvalid(field, false);
        });
    };
    bind(m_name, &CustomerDirectory::Form::name);
    bind(m_company, &CustomerDirectory::Form::companyName);
    bind(m_address, &CustomerDirectory::Form::address);
    bind(m_phone, &CustomerDirectory::Form::phone);
    for (QLineEdit* field : {m_name, m_company, m_address, m_phone})
        connect(field, &QLineEdit::returnPressed, this, &CustomerPanelWidget::submit);
    connect(save, &QPushButton::clicked, this, &CustomerPanelWidget::submit);
    connect(remove, &QPushButton::clicked, this, [this] { m_directory.deleteCheckedCustomers(); });
    connect(m_list, &QListView::clicked, this,
            [this](const QModelIndex& index) { m_directory.toggleTick(index.data(kIdRole).toLongLong()); });
    connect(&m_directory, &CustomerDirectory::changed, this, &CustomerPanelWidget::refresh);
    refresh();
}

void CustomerPanelWidget::submit() {
    // Required fields block the form where they stand, without a message.
    panelParts::markInvalid(m_name, m_directory.form.name.isEmpty());
    panelParts::markInvalid(m_address, m_directory.form.address.isEmpty());
    if (!m_directory.formComplete()) {
        (m_directory.form.name.isEmpty() ? m_name : m_address)->setFocus();
        return;
    }
    m_directory.addCustomer();
}

void CustomerPanelWidget::refresh() {
    const CustomerDirectory::Form& form = m_directory.form;
    const std::pair<QLineEdit*, const QString*> fields[] = {{m_name, &form.name},
                                                            {m_company, &form.companyName},
                                                            {m_address, &form.address},
                                                            {m_phone, &form.phone}};
    for (const auto& [field, value] : fields)
        if (field->text() != *value)
            field->setText(*value);

    m_model->refresh();
    const int count = m_model->rowCount();
    const int rows = m_delegate->columnWidth > 0 ? (count + 1) / 2 : count;
    m_listPages->setCurrentIndex(count == 0 ? 0 : 1);
    m_listPages->setFixedHeight(count == 0 ? 60 : std::min(rows, kVisibleRows) * kRowHeight + 4);
}

void CustomerPanelWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_arrangement != Arrangement::SideBySideWhenWide)
        return;
    const bool wide = width() >= kSideBySideWidth;
    const auto direction = wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_parts->direction() != direction)
        m_parts->setDirection(direction);
    // Two columns of customers beside the form; one under it.
    m_list->setFlow(wide ? QListView::LeftToRight : QListView::TopToBottom);
    m_list->setWrapping(wide);
    const int column = wide ? std::max(1, (m_list->viewport()->width() - 2) / 2) : 0;
    if (m_delegate->columnWidth != column) {
        m_delegate->columnWidth = column;
        m_list->doItemsLayout();
        refresh();
    }
}

} // namespace korivano
