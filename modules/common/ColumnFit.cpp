#include "modules/common/ColumnFit.h"

#include <QEvent>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <numeric>

namespace korivano {

namespace {
// Rows measured for a column: enough to see what the column holds, few enough
// that a history of years is as quick to show as a short one.
constexpr int kMeasuredRows = 200;

// The least a column can take once its text wraps, as its delegate measures
// it: the widest word of its rows, with the cell's margins.
int wrappedWidth(const QTableView* view, int column) {
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.font = view->font();
    option.fontMetrics = view->fontMetrics();
    option.features = QStyleOptionViewItem::WrapText;
    option.rect = QRect(0, 0, 1, view->verticalHeader()->defaultSectionSize());
    int widest = 0;
    const int rows = std::min(view->model()->rowCount(), kMeasuredRows);
    for (int r = 0; r < rows; ++r) {
        const QModelIndex index = view->model()->index(r, column);
        widest = std::max(widest, view->itemDelegateForIndex(index)->sizeHint(option, index).width());
    }
    return widest;
}
} // namespace

ColumnFit::ColumnFit(QTableView* view, QList<int> wholeColumns)
    : QObject(view)
    , m_view(view)
    , m_viewport(view->viewport())
    , m_whole(std::move(wholeColumns)) {
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->horizontalHeader()->setStretchLastSection(false);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->viewport()->installEventFilter(this);
    view->installEventFilter(this);
    if (QAbstractItemModel* model = view->model()) {
        connect(model, &QAbstractItemModel::modelReset, this, &ColumnFit::scheduleFit);
        connect(model, &QAbstractItemModel::layoutChanged, this, &ColumnFit::scheduleFit);
        connect(model, &QAbstractItemModel::rowsInserted, this, &ColumnFit::scheduleFit);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &ColumnFit::scheduleFit);
        connect(model, &QAbstractItemModel::dataChanged, this, &ColumnFit::scheduleFit);
    }
    fit();
}

bool ColumnFit::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == m_viewport && event->type() == QEvent::Resize) ||
        (watched == m_view && (event->type() == QEvent::Show || event->type() == QEvent::StyleChange ||
                               event->type() == QEvent::FontChange)))
        fit();
    return QObject::eventFilter(watched, event);
}

void ColumnFit::scheduleFit() {
    // Several changes in a row measure once.
    if (m_pending)
        return;
    m_pending = true;
    QTimer::singleShot(0, this, [this] {
        m_pending = false;
        fit();
    });
}

void ColumnFit::fit() {
    QAbstractItemModel* model = m_view->model();
    QHeaderView* header = m_view->horizontalHeader();
    const int room = m_view->viewport()->width();
    if (!model || room <= 0 || m_fitting)
        return;
    m_fitting = true;
    m_view->ensurePolished();
    const int columns = model->columnCount();
    QList<int> natural(columns, 0), least(columns, 0), width(columns, 0);
    QList<int> text; // the columns that may wrap
    for (int c = 0; c < columns; ++c) {
        if (header->isSectionHidden(c))
            continue;
        const int heading = header->sectionSizeHint(c);
        natural[c] = std::max(heading, static_cast<const QAbstractItemView*>(m_view)->sizeHintForColumn(c));
        least[c] = m_whole.contains(c) ? natural[c] : std::max(heading, wrappedWidth(m_view, c));
        if (!m_whole.contains(c))
            text << c;
    }
    const int wanted = std::accumulate(natural.cbegin(), natural.cend(), 0);
    if (wanted <= room || text.isEmpty()) {
        width = natural;
        // The room left goes to the texts, each in proportion to its length: all
        // of it to the longest one would leave a short title tight against the next
        // column beside a name with hundreds of pixels to spare.
        const int spare = room - wanted;
        if (spare > 0 && !text.isEmpty()) {
            qint64 texts = 0;
            for (int c : std::as_const(text))
                texts += natural[c];
            int given = 0;
            for (int c : std::as_const(text)) {
                const int share = texts > 0 ? static_cast<int>(spare * qint64(natural[c]) / texts)
                                            : spare / static_cast<int>(text.size());
                width[c] += share;
                given += share;
            }
            width[text.back()] += spare - given; // what the rounding left
        } else if (spare > 0 && columns > 0) {
            width[columns - 1] += spare;
        }
        m_view->setWordWrap(false);
    } else {
        int left = room;
        for (int c = 0; c < columns; ++c)
            if (!text.contains(c)) {
                width[c] = natural[c];
                left -= natural[c];
            }
        // The shortest texts keep their width; the longer ones share what remains.
        std::sort(text.begin(), text.end(), [&](int a, int b) { return natural[a] < natural[b]; });
        for (qsizetype i = 0; i < text.size(); ++i) {
            const int c = text[i];
            const int share = std::max(0, left) / static_cast<int>(text.size() - i);
            width[c] = std::max(least[c], std::min(natural[c], share));
            left -= width[c];
        }
        // Rounding leaves a few pixels: the longest text takes them.
        if (left > 0)
            width[text.back()] += left;
        m_view->setWordWrap(true);
    }
    for (int c = 0; c < columns; ++c)
        if (!header->isSectionHidden(c) && header->sectionSize(c) != width[c])
            header->resizeSection(c, width[c]);
    m_fitting = false;
}

} // namespace korivano
