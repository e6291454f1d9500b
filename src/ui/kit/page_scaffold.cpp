/*
 * Two account-area widgets. AccountScaffold puts a title bar over a scroll area whose content
 * centres a column capped at kMaxWidth, and addChild stacks sections just above the column's last
 * stretch, so they stack from the top. AccountSection is a card: a heading row with an optional
 * action, an optional subtitle, then a body for its children, painted as a hairline card that
 * leaves its bottom 16 pixels as the gap to the next section. Both resolve their texts again on
 * each language change; the section also restyles and repaints on each theme change.
 */
#include "ui/kit/page_scaffold.h"

#include "ui/style/theme.h"
#include "ui/style/wb_paint.h"
#include "l10n/l10n_context.h"
#include "ui/kit/back_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace wb {

// ----- AccountScaffold --------------------------------------------------------------------------------------

AccountScaffold::AccountScaffold(WbText title, QList<QWidget*> children, QWidget* parent)
    : QWidget(parent), m_titleText(std::move(title))
{
    setObjectName(QStringLiteral("accountScaffold"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("accountTitleBar"));
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(12, 10, 16, 10);
    barRow->setSpacing(8);
    // Named after the screen beneath, and hidden when the page starts the history.
    m_back = new BackButton;
    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("accountTitle"));
    QFont f = m_title->font();
    f.setPixelSize(20);
    f.setBold(true);
    m_title->setFont(f);
    barRow->addWidget(m_back);
    barRow->addWidget(m_title, 1);
    page->addWidget(bar);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("accountScroll"));
    // Tab goes from control to control; the frame that scrolls them is no stop of its own (a nameless one).
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    auto* area = new QWidget;
    area->setAutoFillBackground(false);
    scroll->setWidget(area);
    auto* centre = new QHBoxLayout(area);
    // The bottom margin of 40 leaves room below the last section.
    centre->setContentsMargins(16, 16, 16, 40);
    centre->addStretch(1);
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("accountColumn"));
    column->setMaximumWidth(kMaxWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_column = new QVBoxLayout(column);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // This stretch stays last; addChild inserts above it, keeping sections in order at the top.
    m_column->addStretch(1);
    // A factor of 1000 against the side stretches of 1 lets the column take nearly all spare width
    // until kMaxWidth caps it; then the sides share the rest and centre it.
    centre->addWidget(column, 1000);
    centre->addStretch(1);
    page->addWidget(scroll, 1);

    // Going through addChild skips null entries in the list.
    for (QWidget* child : children)
        addChild(child);
    retranslate();
    connect(&L10nContext::instance(), &L10nContext::languageChanged, this, [this] { retranslate(); });
}

void AccountScaffold::addChild(QWidget* child)
{
    if (child)
        m_column->insertWidget(m_column->count() - 1, child);
}

void AccountScaffold::retranslate()
{
    m_title->setText(m_titleText.resolve());
}

// ----- AccountSection ---------------------------------------------------------------------------------------

AccountSection::AccountSection(WbText title, std::optional<WbText> subtitle, QWidget* action, QList<QWidget*> children,
                               QWidget* parent)
    : QFrame(parent), m_titleText(std::move(title)), m_subtitleText(std::move(subtitle)), m_action(action)
{
    setObjectName(QStringLiteral("accountSection"));
    // The gap of 16 under the card lies outside the painted card.
    setContentsMargins(0, 0, 0, 16);
    auto* outer = new QVBoxLayout(this);
    // Inside the card, 18 on every side; with the frame's bottom content margin of 16 the last
    // child ends 34 above the frame's edge.
    outer->setContentsMargins(18, 18, 18, 18);
    outer->setSpacing(0);

    auto* head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("sectionTitle"));
    m_title->setWordWrap(true);
    QFont f = m_title->font();
    f.setPixelSize(17);
    f.setBold(true);
    m_title->setFont(f);
    head->addWidget(m_title, 1);
    // The action keeps its size hint, centred against the title, which takes the rest of the row.
    if (m_action)
        head->addWidget(m_action, 0, Qt::AlignVCenter);
    outer->addLayout(head);

    // The subtitle label and its 4-pixel gap exist only when a subtitle text is given; otherwise
    // m_subtitle stays null, which restyle and retranslate check.
    if (m_subtitleText) {
        outer->addSpacing(4);
        m_subtitle = new QLabel;
        m_subtitle->setObjectName(QStringLiteral("sectionSubtitle"));
        m_subtitle->setWordWrap(true);
        outer->addWidget(m_subtitle);
    }
    outer->addSpacing(14);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(10);
    outer->addLayout(m_body);
    for (QWidget* child : children)
        addChild(child);

    // Run once here so the first paint already has colours and texts; the connections below repeat
    // them.
    restyle();
    retranslate();
    connect(ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] { restyle(); });
    connect(&L10nContext::instance(), &L10nContext::languageChanged, this, [this] { retranslate(); });
}

void AccountSection::addChild(QWidget* child)
{
    if (child)
        m_body->addWidget(child);
}

void AccountSection::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The section's bottom 16 pixels are the gap to the next one.
    paintHairlineCard(p, hairlineCardShape(QRectF(rect()).adjusted(0, 0, 0, -16), 14));
}

void AccountSection::restyle()
{
    // HexArgb keeps the colour's alpha, which the default name() form would drop; update() then
    // repaints the card for the new theme.
    if (m_subtitle)
        m_subtitle->setStyleSheet(
            QStringLiteral("QLabel { color: %1; font-size: 13px; }").arg(wb().textMuted.name(QColor::HexArgb)));
    update();
}

void AccountSection::retranslate()
{
    m_title->setText(m_titleText.resolve());
    // The label exists only when a subtitle text was given, so either check alone would hold.
    if (m_subtitle && m_subtitleText)
        m_subtitle->setText(m_subtitleText->resolve());
}

} // namespace wb
