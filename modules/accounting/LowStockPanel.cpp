/*
 * Shows the products returned by readLowStock in a table, or a note when there are none or the
 * read failed, and prints a reorder sheet from the same list. The constructor builds the header,
 * the table and the note as two pages of a stack, then calls reload. reload refills m_products and
 * every row, and printReorderSheet works only from m_products, so it prints what the table last
 * showed. Owners get a fifth column of buttons that emit stockAdditionRequested with the product's
 * id.
 */
#include "modules/accounting/LowStockPanel.h"

#include "core/Accounts.h"
#include "core/DialogService.h"
#include "core/Format.h"
#include "documents/PrintFlow.h"
#include "host/Clock.h"
#include "host/DiagnosticLog.h"
#include "host/HostServices.h"
#include "modules/common/PanelParts.h"
#include "modules/common/logic/ScreenRead.h"
#include "store/Keys.h"
#include "store/Store.h"
#include "store/StoredFields.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace korivano {

namespace {

constexpr int kRowHeight = 44;

// Cells are enabled but neither selectable nor editable, in line with the table's no-selection,
// no-edit setup.
QTableWidgetItem* item(const QString& text) {
    auto* cell = new QTableWidgetItem(text);
    cell->setFlags(Qt::ItemIsEnabled);
    return cell;
}

} // namespace

LowStockPanel::LowStockPanel(const AppContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context) {
    setObjectName(QStringLiteral("lowStockPanel"));
    QFrame* card = nullptr;
    QVBoxLayout* layout = panelParts::fillWithCard(this, card);
    auto* head = new QHBoxLayout;
    auto* headings = new QVBoxLayout;
    headings->setSpacing(2);
    headings->addWidget(panelParts::title(QStringLiteral("Produits en stock faible"), card));
    headings->addWidget(panelParts::text(
        QStringLiteral("Les produits de moins de 5 pièces, à commander avant la rupture."), card));
    head->addLayout(headings, 1);
    m_print = panelParts::button(QStringLiteral("Imprimer la fiche de réapprovisionnement"),
                                 QStringLiteral("printReorderSheet"), card, "secondary");
    head->addWidget(m_print, 0, Qt::AlignTop);
    QPushButton* close =
        panelParts::button(QStringLiteral("Fermer"), QStringLiteral("closeLowStock"), card, "secondary");
    head->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(head);

    m_pages = new QStackedWidget(card);
    // The owner check is made once, here; reload later recognises the owner layout by a column
    // count of 5 instead of asking the accounts again.
    const bool owner = context.accounts.isOwner();
    m_table = new QTableWidget(0, owner ? 5 : 4, m_pages);
    m_table->setObjectName(QStringLiteral("lowStockTable"));
    QStringList heads{QStringLiteral("Produit"), QStringLiteral("Stock"), QStringLiteral("En paquets"),
                      QStringLiteral("Dernière vente")};
    // The owner's button column has an empty heading.
    if (owner)
        heads << QString();
    m_table->setHorizontalHeaderLabels(heads);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setShowGrid(false);
    m_table->setAlternatingRowColors(true);
    m_table->setFocusPolicy(Qt::NoFocus);
    // Page 0 is the table and page 1 the empty note; reload switches between them by these
    // indexes.
    m_pages->addWidget(m_table);
    m_empty = new QLabel(QStringLiteral("Aucun produit en stock faible."), m_pages);
    m_empty->setObjectName(QStringLiteral("lowStockEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_pages->addWidget(m_empty);
    layout->addWidget(m_pages);

    connect(m_print, &QPushButton::clicked, this, &LowStockPanel::printReorderSheet);
    connect(close, &QPushButton::clicked, this, &LowStockPanel::closeRequested);
    reload();
}

void LowStockPanel::reload() {
    std::vector<LowStockProduct> products;
    // On a failed read, any partial result is dropped and the list counts as empty, so the table
    // is cleared and the note reports the failure.
    m_readFailed = !readForScreen(QStringLiteral("Lecture des produits en stock faible impossible"),
                                  [&] { products = readLowStock(m_context.store); });
    m_products = m_readFailed ? std::vector<LowStockProduct>() : std::move(products);
    const bool owner = m_table->columnCount() == 5;
    // setRowCount drops rows past the new count, and setItem and setCellWidget replace what the
    // remaining rows held, so a reload leaves no stale rows behind.
    m_table->setRowCount(int(m_products.size()));
    for (int row = 0; row < int(m_products.size()); ++row) {
        const LowStockProduct& p = m_products[size_t(row)];
        m_table->setItem(row, 0, item(p.name));
        m_table->setItem(row, 1, item(p.stockText));
        m_table->setItem(row, 2, item(p.packText));
        // A product with an empty lastSale shows "Jamais vendu" instead of a date.
        m_table->setItem(row, 3,
                         item(p.lastSale.isEmpty()
                                  ? QStringLiteral("Jamais vendu")
                                  : formatDate(p.lastSale, QStringLiteral("dd/MM/yyyy HH:mm"))));
        if (owner) {
            auto* add = new QPushButton(QStringLiteral("Ajouter du stock"), m_table);
            add->setObjectName(QStringLiteral("addStock_%1").arg(p.id));
            add->setProperty("secondary", true);
            add->setCursor(Qt::PointingHandCursor);
            // The id is copied into the lambda, so each button keeps its own product even after
            // m_products is refilled.
            const qint64 id = p.id;
            connect(add, &QPushButton::clicked, this, [this, id] { Q_EMIT stockAdditionRequested(id); });
            m_table->setCellWidget(row, 4, add);
        }
    }
    panelParts::showListNote(m_empty, QStringLiteral("Aucun produit en stock faible."), m_readFailed);
    // An empty list, whether genuine or caused by a failed read, shows the note page.
    m_pages->setCurrentIndex(m_products.empty() ? 1 : 0);
    // The stack is sized to its content: with a 30-pixel header and 3 products, 30 + 3*44 + 4 =
    // 166; above 10 products the height stays at 10 rows. An empty list gets a flat 80.
    const int header = m_table->horizontalHeader()->sizeHint().height();
    m_pages->setFixedHeight(
        m_products.empty() ? 80 : header + int(std::min<size_t>(m_products.size(), 10)) * kRowHeight + 4);
    // Printing is offered only when there is at least one product.
    m_print->setEnabled(!m_products.empty());
}

void LowStockPanel::printReorderSheet() {
    const QDateTime now = m_context.clock.now();
    QByteArray pdf;
    try {
        // The company name comes from record 1 of the settings table; a missing record or an empty
        // name falls back to "Multiservice".
        const std::optional<Record> settings = m_context.store.get(table::kSettings, 1);
        QString company = settings ? textField(*settings, key::kCompanyName) : QString();
        if (company.isEmpty())
            company = QStringLiteral("Multiservice");
        // Any exception from reading the settings or building the PDF is logged and shown in a
        // dialog, and nothing is printed.
        pdf = buildReorderSheetPdf(m_products, company, now);
    } catch (const std::exception& e) {
        diagnosticLog::write(QStringLiteral("Fiche de réapprovisionnement impossible : ") +
                             QString::fromUtf8(e.what()));
        m_context.dialogs.showMessage(
            QStringLiteral("La fiche de réapprovisionnement n’a pas pu être générée."));
        return;
    }
    // Printed on the A4 printer; without one, or when it cannot print, the
    // sheet is saved as a PDF, its only other way out.
    printDocumentPdf(m_context.host, m_context.dialogs, pdf, reorderSheetFileName(now), PrintKind::Sheet,
                     reorderSheetTexts, true);
}

} // namespace korivano
