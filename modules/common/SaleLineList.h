#pragma once

#include <QMargins>
#include <QString>
#include <QWidget>

#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

namespace korivano {

// One line of a basket as the list shows it.
struct SaleLine {
    QString key; // what the line's buttons act on
    QString name;
    QString detail; // under the name; none when empty
    double amount = 0;
    qint64 quantity = 0;
    double unitPrice = 0; // in the price field, where the look has one
};

// What sets one basket's lines apart from another's. A line is a frame
// "invoiceLine": its name (wrapped) with the amount at its right, the detail
// under them, and under those the "−" quantity "+" buttons, or a remove button
// at the right of it all.
struct SaleLineLook {
    QString keyProperty = QStringLiteral("lineKey"); // on the frame and its controls, as tests find them
    QMargins margins{12, 10, 12, 10};
    int horizontalSpacing = 8; // -1: the style's
    int verticalSpacing = 8;
    int listSpacing = 8; // between the lines
    // The amount at the top right of its cell (else sized to its text, level with the name).
    bool amountAtTop = true;
    QString detailName; // the label under the name ("lineDetail", "lineUnit"); none when empty
    // A detail that wraps stays under the name; one that does not runs under the amount too.
    bool detailWraps = true;
    bool steppers = true;    // "−", quantity, "+"
    bool priceField = false; // the unit price typed on the line, "Ar/u" after it
    QString removeName;      // a remove button ("x") of this name instead of the steppers
};

// The lines of a basket. The widgets of the lines are kept while the same
// keys are listed, so that typing a price never loses the field under the
// cursor; when the keys change they are made again, the old ones going later
// (the click that changed them may still be running in one of them).
class SaleLineList : public QWidget {
    Q_OBJECT
public:
    SaleLineList(const SaleLineLook& look, QWidget* parent = nullptr);

    // Shown in place of the lines while there is none.
    void setEmptyNote(QLabel* note) { m_emptyNote = note; }
    // Where a focus held by a line about to go moves, rather than down the page
    // along the tab chain; none: it is left to Qt.
    void setFocusTarget(QWidget* target) { m_focusTarget = target; }
    void setLines(const std::vector<SaleLine>& lines);

Q_SIGNALS:
    void increased(const QString& key);
    void decreased(const QString& key);
    void removed(const QString& key);
    // The price field as typed, the comma taken as a point.
    void priceTyped(const QString& key, const QString& typed);

private:
    struct Row {
        QString key;
        QWidget* frame;
        QLabel* name;
        QLabel* detail;
        QLabel* amount;
        QLabel* quantity;
        QLineEdit* price;
    };

    void rebuild(const std::vector<SaleLine>& lines);
    Row buildRow(const SaleLine& line);
    QPushButton* stepButton(const QString& icon, const QString& objectName, const QString& key,
                            QWidget* parent);

    SaleLineLook m_look;
    QLabel* m_emptyNote = nullptr;
    QWidget* m_focusTarget = nullptr;
    std::vector<Row> m_rows;
    std::vector<SaleLine> m_lines;
};

// The unit price as its field shows it: empty for 0.
QString unitPriceText(double price);

} // namespace korivano
