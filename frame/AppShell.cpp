/*
 * Assembles the window of a logged-in user: a header with the logo, brand text and a wrapping row
 * of navigation buttons, above a scroll area that holds the module title, the user badge and the
 * current module screen. Navigation holds the role and the selected module. refreshUser rebuilds
 * the buttons when the role changes, and selectionChanged drives showSelected, which replaces the
 * screen with one from the factory map or with a placeholder card. Window height switches the
 * compact header through setCompact. A change in the navigation host's width reruns fitNavigation,
 * which puts the widest labels on two lines until the FlowLayout needs at most two rows. The
 * constructor creates the header widgets, m_navHost and m_navGroup before it calls setCompact and
 * refreshUser, because both use them.
 */
#include "frame/AppShell.h"

#include "core/Accounts.h"
#include "core/DialogService.h"
#include "frame/FlowLayout.h"
#include "frame/Icons.h"
#include "frame/OpenBasket.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace korivano {

namespace {

// The widest a module screen grows. Past this width the holder stops growing and the empty
// stretches on either side share what is left, so the screen stays centred.
constexpr int kMaxScreenWidth = 1700;
// A window shorter than this gets the compact header.
constexpr int kCompactBelow = 720;

// Builds the card shown for a module that has no screen factory: the module label as its title
// over a fixed notice, both word-wrapped and centred.
QWidget* placeholderCard(const QString& label, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("placeholderCard"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(32, 40, 32, 40);
    layout->setSpacing(10);
    // Title and text stay together in the middle however tall the card grows.
    layout->addStretch(1);
    auto* title = new QLabel(label, card);
    title->setObjectName(QStringLiteral("placeholderTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    layout->addWidget(title);
    auto* text = new QLabel(QStringLiteral("Cet écran sera disponible dans une prochaine version."), card);
    text->setObjectName(QStringLiteral("placeholderText"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    layout->addWidget(text);
    layout->addStretch(1);
    return card;
}

// A navigation button whose label can go over two lines, broken at the blank
// that leaves the narrower button, when the bar would otherwise take a third
// row in a small window. Its text stays the label as given.
class NavButton : public QPushButton {
public:
    NavButton(const QIcon& icon, const QString& text, QWidget* parent)
        : QPushButton(icon, text, parent) {}

    // The comparison skips relayout and repaint when nothing changes, which matters because
    // fitNavigation resets every button on each width change. A label with no usable blank gives
    // an empty split, so the button stays on one line even when asked for two.
    void setTwoLines(bool on) {
        const QString shown = on ? splitInTwo() : QString();
        if (shown == m_shown)
            return;
        m_shown = shown;
        updateGeometry();
        update();
    }
    bool twoLines() const { return !m_shown.isEmpty(); }

    QSize sizeHint() const override {
        if (m_shown.isEmpty())
            return QPushButton::sizeHint();
        // As QPushButton measures its text, with the two lines instead.
        ensurePolished();
        QStyleOptionButton option;
        initStyleOption(&option);
        // TextShowMnemonic measures a doubled "&&" as the single "&" it paints. The icon then adds
        // its width plus a 4-pixel gap, and the taller of text and icon sets the height, before
        // the style adds the frame and padding.
        QSize size = fontMetrics().size(Qt::TextShowMnemonic, m_shown);
        if (!icon().isNull()) {
            size.rwidth() += option.iconSize.width() + 4;
            size.setHeight(std::max(size.height(), option.iconSize.height()));
        }
        return style()->sizeFromContents(QStyle::CT_PushButton, &option, size, this);
    }

protected:
    // Only the option's text is swapped, so the painted label matches the size sizeHint reported
    // for it.
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        if (!m_shown.isEmpty())
            option.text = m_shown;
        painter.drawControl(QStyle::CE_PushButton, option);
    }

private:
    // Polishes first so the metrics use the style sheet's font. It then tries each blank as the
    // break and keeps the split whose wider line is narrowest; on a tie the first found wins. It
    // returns empty when no break leaves text on both sides.
    QString splitInTwo() const {
        ensurePolished();
        const QString label = text();
        const QFontMetrics metrics = fontMetrics();
        QString best;
        int bestWidth = 0;
        // The search starts at index 1, and indexOf's -1 ends the loop. So " Déconnexion", whose
        // only blank is its first character, has no break and never goes over two lines.
        for (qsizetype at = label.indexOf(u' ', 1); at > 0; at = label.indexOf(u' ', at + 1)) {
            const QString first = label.left(at).trimmed();
            const QString second = label.mid(at + 1).trimmed();
            if (first.isEmpty() || second.isEmpty())
                continue;
            const int width = std::max(metrics.horizontalAdvance(first), metrics.horizontalAdvance(second));
            if (best.isEmpty() || width < bestWidth) {
                best = first + u'\n' + second;
                bestWidth = width;
            }
        }
        return best;
    }

    QString m_shown; // the label over two lines, or empty for one line
};

} // namespace

AppShell::AppShell(const AppContext& context, const QMap<QString, ScreenFactory>& factories, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_factories(factories) {
    setObjectName(QStringLiteral("appShell"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Header: stays put while the content scrolls.
    m_header = new QFrame(this);
    QFrame* header = m_header;
    header->setObjectName(QStringLiteral("header"));
    m_headerLayout = new QVBoxLayout(header);
    QVBoxLayout* headerLayout = m_headerLayout;
    auto* brandRow = new QHBoxLayout;
    brandRow->setSpacing(14);
    m_logo = new QLabel(header);
    m_logo->setObjectName(QStringLiteral("logo"));
    m_logo->setAlignment(Qt::AlignCenter);
    brandRow->addWidget(m_logo);
    // A plain QBoxLayout rather than QVBoxLayout, so that setCompact can switch its direction
    // between stacked and side by side.
    m_brandText = new QBoxLayout(QBoxLayout::TopToBottom);
    m_brandText->setSpacing(0);
    auto* name = new QLabel(QStringLiteral("KORIVANO"), header);
    name->setObjectName(QStringLiteral("productName"));
    m_brandText->addWidget(name);
    auto* tagline = new QLabel(
        QStringLiteral("Multiservice · Fournitures de bureau · Location et vente de médias · Cyber"), header);
    tagline->setObjectName(QStringLiteral("tagline"));
    m_brandText->addWidget(tagline);
    brandRow->addLayout(m_brandText);
    brandRow->addStretch(1);
    headerLayout->addLayout(brandRow);
    m_navHost = new QWidget(header);
    m_navHost->setObjectName(QStringLiteral("navigation"));
    // The flow layout wraps the buttons into rows. The filter lets eventFilter rerun fitNavigation
    // when this host's width changes.
    new FlowLayout(m_navHost, 6);
    m_navHost->installEventFilter(this);
    headerLayout->addWidget(m_navHost);
    root->addWidget(header);

    // Content: the title row, then the module screen centred and bounded.
    auto* scroll = new QScrollArea(this);
    // Kept so that showSelected can scroll each new screen back to its top.
    m_content = scroll;
    scroll->setObjectName(QStringLiteral("content"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("contentArea"));
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(28, 22, 28, 28);
    contentLayout->setSpacing(18);

    auto* titleRow = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    m_title = new QLabel(content);
    m_title->setObjectName(QStringLiteral("moduleTitle"));
    m_title->setWordWrap(true);
    titles->addWidget(m_title);
    auto* line =
        new QLabel(QStringLiteral("Gestion multiservice, fournitures de bureau, location et vente de films, "
                                  "dessins animés, clips et packs, cyber, factures et comptabilité."),
                   content);
    line->setObjectName(QStringLiteral("moduleLine"));
    line->setWordWrap(true);
    titles->addWidget(line);
    titleRow->addLayout(titles, 1);
    m_badge = new QLabel(content);
    m_badge->setObjectName(QStringLiteral("userBadge"));
    titleRow->addWidget(m_badge, 0, Qt::AlignTop | Qt::AlignRight);
    contentLayout->addLayout(titleRow);

    auto* centre = new QHBoxLayout;
    centre->addStretch(0);
    auto* holder = new QWidget(content);
    holder->setMaximumWidth(kMaxScreenWidth);
    // The only layout that showSelected swaps screens into. Its parent, the holder, becomes the
    // parent of every screen.
    m_screenSlot = new QVBoxLayout(holder);
    m_screenSlot->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(holder, 1);
    centre->addStretch(0);
    contentLayout->addLayout(centre, 1);
    scroll->setWidget(content);
    root->addWidget(scroll, 1);

    // Keeps at most one navigation button checked. The buttons join it in buildNavigation.
    m_navGroup = new QButtonGroup(this);
    m_navGroup->setExclusive(true);
    // The compact property is still unset, so this call always runs and gives the header its full
    // margins, logo and stacked brand text before the first resize.
    setCompact(false);
    // Connected before refreshUser, so a selection change that setRole signals already builds a
    // screen. The check below then builds the first screen only when that did not happen.
    connect(&m_navigation, &Navigation::selectionChanged, this, &AppShell::showSelected);
    refreshUser();
    if (!m_screen)
        showSelected();
}

// With no user, the badge is empty and the role is empty. The buttons are rebuilt only when the
// role differs from Navigation's, or when none exist yet, as on the constructor's call.
void AppShell::refreshUser() {
    const auto& user = m_context.accounts.currentUser();
    const QString role = user ? user->role : QString();
    m_badge->setText(user ? user->fullName + QStringLiteral(" · ") + roleLabel(user->role) : QString());
    if (role != m_navigation.role() || m_navHost->layout()->count() == 0) {
        m_navigation.setRole(role); // may fall back to the dashboard
        buildNavigation();
    }
}

// Deleting each old button also deletes its shortcut, which is its child. New buttons follow the
// order of visibleModules, and the logout button comes last.
void AppShell::buildNavigation() {
    QLayout* flow = m_navHost->layout();
    while (QLayoutItem* item = flow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto addButton = [&](const QString& objectName, const QString& text, const QString& icon) {
        auto* button = new NavButton(icons::navigationIcon(icon), text, m_navHost);
        button->setObjectName(objectName);
        button->setProperty("nav", true);
        button->setIconSize(icons::navigationIconSize());
        button->setCursor(Qt::PointingHandCursor);
        flow->addWidget(button);
        return button;
    };
    // Counts module buttons only, so the logout button gets no shortcut.
    int place = 0;
    for (const ModuleEntry& module : m_navigation.visibleModules()) {
        // "&" would be taken as a shortcut marker.
        QString text = module.label;
        // QString::replace changes text in place, so this copy keeps the unescaped label for the
        // tooltip.
        const QString label = module.label;
        QPushButton* button = addButton(QStringLiteral("nav_") + module.id,
                                        text.replace(u'&', QStringLiteral("&&")), module.icon);
        button->setCheckable(true);
        button->setChecked(module.id == m_navigation.selected());
        m_navGroup->addButton(button);
        // The id is captured by value, so each button selects its own module. The screen then
        // changes through selectionChanged, not here.
        connect(button, &QPushButton::clicked, this, [this, id = module.id] { m_navigation.select(id); });
        // Ctrl+1, Ctrl+2… in the order shown (the owner's nine screens up to
        // Ctrl+9), so that the counter works without a mouse.
        if (++place <= 9) {
            // Qt's digit key codes are consecutive, so place 1 to 9 maps to Key_1 to Key_9; the
            // third button shown gets Ctrl+3.
            const QKeySequence keys(QKeyCombination(Qt::ControlModifier, Qt::Key(Qt::Key_0 + place)));
            auto* shortcut = new QShortcut(keys, button);
            connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
            // NativeText writes the keys in the platform's own notation, for example "label
            // (Ctrl+3)".
            button->setToolTip(QStringLiteral("%1 (%2)").arg(label, keys.toString(QKeySequence::NativeText)));
        }
    }
    QPushButton* logout =
        addButton(QStringLiteral("logout"), QStringLiteral(" Déconnexion"), QStringLiteral("log-out"));
    logout->setProperty("logout", true);
    connect(logout, &QPushButton::clicked, this, &AppShell::logout);
    // The set of buttons has just changed, so the fit is redone. Before the first layout the
    // host's width is 0 and fitNavigation waits for its resize.
    fitNavigation();
}

void AppShell::logout() {
    // The screen goes with the user: a basket with lines would be lost without a word.
    if (openBasket::anyIn(m_screen) &&
        !m_context.dialogs.askConfirmation(QStringLiteral(
            "Un panier en cours n’a pas été validé et sera perdu. Se déconnecter quand même ?")))
        return;
    // Reached only when no open basket is found or the user confirms. Declining leaves the user
    // and the screen as they were.
    m_context.accounts.logout();
}

void AppShell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A height of 700 gives the compact header; 720 and above gives the full one.
    setCompact(event->size().height() < kCompactBelow);
}

void AppShell::setCompact(bool on) {
    // Repeated resizes on the same side of the threshold return here and do no work. Before the
    // first call the property is invalid, so that call always goes through.
    if (m_header->property("compact").isValid() && m_header->property("compact").toBool() == on)
        return;
    // In a short window the header gives its height to the page: a smaller logo,
    // the tagline beside the name, and closer buttons.
    m_header->setProperty("compact", on);
    m_headerLayout->setContentsMargins(28, on ? 8 : 16, 28, on ? 8 : 14);
    m_headerLayout->setSpacing(on ? 8 : 12);
    const int logo = on ? 36 : 48;
    m_logo->setFixedSize(logo, logo);
    m_logo->setPixmap(icons::pixmap(QStringLiteral("store"), Qt::white, on ? 20 : 26));
    m_brandText->setDirection(on ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_brandText->setSpacing(on ? 14 : 0);
    // Style-sheet selectors that test a property are only re-evaluated on repolish, so each child
    // of the header is unpolished, polished again and has its size hint refreshed.
    for (QWidget* w : m_header->findChildren<QWidget*>()) {
        w->style()->unpolish(w);
        w->style()->polish(w);
        w->updateGeometry();
    }
    // The new style can change the buttons' sizes, so the navigation is fitted again.
    fitNavigation();
}

bool AppShell::eventFilter(QObject* watched, QEvent* event) {
    // Only a new width changes what fits; the height follows from the fit.
    if (watched == m_navHost && event->type() == QEvent::Resize &&
        static_cast<QResizeEvent*>(event)->size().width() !=
            static_cast<QResizeEvent*>(event)->oldSize().width())
        fitNavigation();
    // The event is always passed on, so the host still lays itself out.
    return QWidget::eventFilter(watched, event);
}

// Every button is first reset to one line and then sorted by width, widest first; the stable sort
// keeps equal widths in shown order. Buttons are folded one at a time while lineCount at this
// width is above 2. If four rows are needed, the widest button folds, then the next, until two
// rows fit or every button has been tried. A button with no usable blank does not narrow.
void AppShell::fitNavigation() {
    // Two rows at most, in the smallest window too: the longest labels go over
    // two lines, one after the other, until the buttons fit.
    const int width = m_navHost->contentsRect().width();
    if (width <= 0)
        return;
    std::vector<NavButton*> buttons;
    // Only direct children: the buttons are created with m_navHost as their parent.
    for (NavButton* b : m_navHost->findChildren<NavButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        b->setTwoLines(false);
        buttons.push_back(b);
    }
    std::stable_sort(buttons.begin(), buttons.end(), [](NavButton* a, NavButton* b) {
        return a->sizeHint().width() > b->sizeHint().width();
    });
    const auto* flow = static_cast<const FlowLayout*>(m_navHost->layout());
    for (NavButton* b : buttons) {
        // lineCount measures from the current size hints, so it sees each fold made so far.
        if (flow->lineCount(width) <= 2)
            break;
        b->setTwoLines(true);
    }
}

// Button object names are "nav_" plus the module id, as buildNavigation sets them, so the checked
// state follows the selection even when the change did not come from a click.
void AppShell::showSelected() {
    const ModuleEntry* entry = m_navigation.selectedEntry();
    m_title->setText(entry ? entry->label : QString());
    for (QAbstractButton* b : m_navGroup->buttons())
        b->setChecked(b->objectName() == QStringLiteral("nav_") + m_navigation.selected());

    if (m_screen) {
        // Discarded with everything typed on it; deleted once its own events are done.
        m_screenSlot->removeWidget(m_screen);
        m_screen->hide();
        m_screen->deleteLater();
    }
    const auto factory = m_factories.constFind(m_navigation.selected());
    QWidget* holder = m_screenSlot->parentWidget();
    // An unknown id and an empty std::function both lead to the placeholder, titled with the label
    // just put into m_title.
    m_screen = factory != m_factories.constEnd() && *factory ? (*factory)(m_context, holder)
                                                             : placeholderCard(m_title->text(), holder);
    // Keeps a name the factory set, so only unnamed screens get "moduleScreen".
    m_screen->setObjectName(m_screen->objectName().isEmpty() ? QStringLiteral("moduleScreen")
                                                             : m_screen->objectName());
    m_screen->setProperty("moduleId", m_navigation.selected());
    m_screenSlot->addWidget(m_screen);
    // A new screen starts at its top, not where the last one was left.
    m_content->verticalScrollBar()->setValue(0);
}

} // namespace korivano
