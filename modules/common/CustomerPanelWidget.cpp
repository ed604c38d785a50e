#include "modules/common/CustomerPanelWidget.h"

#include "core/Format.h"
#include "modules/common/PanelParts.h"
#include "modules/common/logic/CustomerDirectory.h"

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
#include <QTextLayout>
#include <QVBoxLayout>

namespace korivano {

namespace {
// Customers shown whole before the list scrolls on its own.
constexpr int kVisibleRows = 6;
constexpr int kMinRowHeight = 52;
constexpr int kPadding = 8;   // above and below the texts
constexpr int kTextLeft = 40; // after the tick box
constexpr int kTextRight = 10;
constexpr int kAddressRole = Qt::UserRole + 1;
constexpr int kIdRole = Qt::UserRole + 2;
// From this panel width on, a side-by-side panel puts its form beside the list.
constexpr int kSideBySideWidth = 860;
} // namespace

// The customers as list rows: label, address, tick. Customers accumulate over
// the years, so the list is a view over the directory rather than a widget per row.
class CustomerListModel : public QAbstractListModel {
public:
    explicit CustomerListModel(CustomerDirectory& directory, QObject* parent)
        : QAbstractListModel(parent)
        , m_directory(directory) {}

    // A tick or an edit keeps the rows (and the scroll position); a new count
    // resets them. Rows are as tall as their texts, so changed texts lay the
    // rows out again, and a tick alone does not.
    void refresh() {
        const int rows = rowCount();
        if (rows != m_shownRows) {
            beginResetModel();
            m_shownRows = rows;
            m_textsKey = textsKey();
            endResetModel();
            return;
        }
        const size_t key = textsKey();
        if (key != m_textsKey) {
            Q_EMIT layoutAboutToBeChanged();
            m_textsKey = key;
            Q_EMIT layoutChanged();
        }
        if (rows > 0)
            Q_EMIT dataChanged(index(0), index(rows - 1));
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
    size_t textsKey() const {
        size_t key = 0;
        for (const Customer& c : m_directory.customers())
            key = qHashMulti(key, customerLabel(c), c.address);
        return key;
    }

    CustomerDirectory& m_directory;
    int m_shownRows = 0;
    size_t m_textsKey = 0;
};

namespace {

// The lines of text over width: broken at blanks, and inside a word longer
// than a line, so that nothing is cut off however long a label or address is.
QStringList wrappedLines(QString text, const QFont& font, int width) {
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, width));
        lines << text.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator);
    }
    layout.endLayout();
    return lines.isEmpty() ? QStringList{QString()} : lines;
}

// A tick box, the customer label in bold and, under it, the address, both
// wrapped over as many lines as they need: a row grows rather than cut.
class CustomerRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const int width = rowWidth(option);
        // Customers on one line share its height, so that the line reads as one row.
        const int n = columns(option);
        int height = kMinRowHeight;
        for (int row = index.row() / n * n; row < (index.row() / n + 1) * n; ++row) {
            const QModelIndex item = index.siblingAtRow(row);
            if (!item.isValid())
                break;
            const Texts t = texts(option, item, width - kTextLeft - kTextRight);
            height = std::max(height, 2 * kPadding + static_cast<int>(t.label.size()) * t.boldSpacing +
                                          static_cast<int>(t.address.size()) * t.spacing);
        }
        return {width, height};
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->save();
        const QRect r = option.rect;
        if ((index.row() / columns(option)) % 2) // shaded by line, however many columns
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

        const int textWidth = r.width() - kTextLeft - kTextRight;
        const Texts t = texts(option, index, textWidth);
        const int used =
            static_cast<int>(t.label.size()) * t.boldSpacing + static_cast<int>(t.address.size()) * t.spacing;
        int y = r.top() + std::max(kPadding, (r.height() - used) / 2);
        painter->setFont(t.bold);
        painter->setPen(QColor(0x1a, 0x1a, 0x1a));
        for (const QString& line : t.label) {
            painter->drawText(QRect(r.left() + kTextLeft, y, textWidth, t.boldSpacing),
                              Qt::AlignLeft | Qt::AlignVCenter, line);
            y += t.boldSpacing;
        }
        painter->setFont(option.font);
        painter->setPen(QColor(0x7a, 0x6e, 0x6f));
        for (const QString& line : t.address) {
            painter->drawText(QRect(r.left() + kTextLeft, y, textWidth, t.spacing),
                              Qt::AlignLeft | Qt::AlignVCenter, line);
            y += t.spacing;
        }
        painter->restore();
    }

private:
    struct Texts {
        QFont bold;
        int boldSpacing;
        int spacing;
        QStringList label;
        QStringList address;
    };
    static Texts texts(const QStyleOptionViewItem& option, const QModelIndex& index, int width) {
        Texts t;
        t.bold = option.font;
        t.bold.setBold(true);
        t.boldSpacing = QFontMetrics(t.bold).lineSpacing();
        t.spacing = option.fontMetrics.lineSpacing();
        t.label = wrappedLines(index.data().toString(), t.bold, width);
        t.address = wrappedLines(index.data(kAddressRole).toString(), option.font, width);
        return t;
    }
    static int columns(const QStyleOptionViewItem& option) {
        return option.widget ? std::max(1, option.widget->property("columns").toInt()) : 1;
    }
    // Rows share the width the list shows, never more: no sideways scrolling.
    static int rowWidth(const QStyleOptionViewItem& option) {
        if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget)) {
            const int n = columns(option);
            // The list wraps a line once it would reach its last pixel: leave it free.
            return n > 1 ? (view->viewport()->width() - 1) / n : view->viewport()->width();
        }
        return option.rect.width();
    }
};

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
    const CustomerPanelTexts& texts = directory.texts();
    outer->addWidget(panelParts::title(texts.heading, card));
    outer->addWidget(panelParts::text(texts.explanation, card));
    // The form and the list: one above the other, or side by side on a wide panel.
    m_parts = new QBoxLayout(QBoxLayout::TopToBottom);
    m_parts->setSpacing(10);
    outer->addLayout(m_parts);
    auto* layout = new QVBoxLayout;
    layout->setSpacing(10);
    m_parts->addLayout(layout, 1);

    if (!texts.formHeading.isEmpty())
        layout->addWidget(panelParts::subTitle(texts.formHeading, card));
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
    layout->addSpacing(6);
    layout->addLayout(listHead);

    m_listPages = new QStackedWidget(card);
    m_none = new QLabel(texts.emptyList, m_listPages);
    m_none->setObjectName(QStringLiteral("emptyText"));
    m_none->setAlignment(Qt::AlignCenter);
    m_listPages->addWidget(m_none);
    m_list = new QListView(m_listPages);
    m_list->setObjectName(QStringLiteral("customerList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new CustomerRowDelegate(m_list));
    // Rows follow the list's width (their texts wrap) and never scroll sideways.
    m_list->setResizeMode(QListView::Adjust);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->viewport()->installEventFilter(this);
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
    const int rows = m_model->rowCount();
    m_listPages->setCurrentIndex(rows == 0 ? 0 : 1);
    panelParts::showListNote(m_none, m_directory.texts().emptyList, m_directory.readFailed());
    fitListHeight();
}

void CustomerPanelWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_arrangement != Arrangement::SideBySideWhenWide)
        return;
    const bool wide = width() >= kSideBySideWidth;
    const auto direction = wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_parts->direction() != direction)
        m_parts->setDirection(direction);
    // Beside the form, the list takes its customers two to a line.
    const int columns = wide ? 2 : 1;
    if (m_list->property("columns").toInt() != columns) {
        m_list->setProperty("columns", columns);
        m_list->setFlow(columns > 1 ? QListView::LeftToRight : QListView::TopToBottom);
        m_list->setWrapping(columns > 1);
        fitListHeight();
    }
}

bool CustomerPanelWidget::eventFilter(QObject* watched, QEvent* event) {
    // A new width wraps the texts anew, and the rows change height.
    if (watched == m_list->viewport() && event->type() == QEvent::Resize)
        fitListHeight();
    return QWidget::eventFilter(watched, event);
}

void CustomerPanelWidget::fitListHeight() {
    const int rows = m_model->rowCount();
    if (rows == 0) {
        // A screen whose list says nothing when empty gives it no room.
        const bool note = !m_directory.texts().emptyList.isEmpty() || m_directory.readFailed();
        m_listPages->setFixedHeight(note ? 60 : 0);
        return;
    }
    // Up to kVisibleRows customers are shown whole, with no scrolling of the
    // list's own: the wheel then scrolls the page. Past them the list scrolls.
    // In two columns a line is as tall as the taller of its two customers.
    const int columns = std::max(1, m_list->property("columns").toInt());
    const int shown = kVisibleRows * columns;
    m_list->setVerticalScrollBarPolicy(rows > shown ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    int height = 2 * m_list->frameWidth();
    for (int first = 0; first < std::min(rows, shown); first += columns) {
        int line = 0;
        for (int row = first; row < std::min(rows, first + columns); ++row)
            line = std::max(line, m_list->sizeHintForIndex(m_model->index(row)).height());
        height += line;
    }
    m_listPages->setFixedHeight(height);
}

} // namespace korivano
