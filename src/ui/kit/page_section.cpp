/*
 * Builds a card-shaped section: a bold wrapping title with an optional action widget at its right,
 * an optional subtitle, then a body column that the given children fill. Label texts and the
 * subtitle colour are set once in the constructor and again whenever the theme or the language
 * changes. paintEvent draws the card on everything but the bottom margin.
 */
#include "ui/kit/page_section.h"

#include "ui/style/theme.h"
#include "ui/style/wb_paint.h"
#include "l10n/l10n_context.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace wb {

// Widgets added to the layouts here are reparented to this frame, so the action and the children
// end up owned by the section.
PageSection::PageSection(WbText title, std::optional<WbText> subtitle, QWidget* action, QList<QWidget*> children,
                         QWidget* parent)
    : QFrame(parent), m_titleText(std::move(title)), m_subtitleText(std::move(subtitle)), m_action(action)
{
    setObjectName(QStringLiteral("accountSection"));
    // The gap of 16 under the card lies outside the painted card.
    setContentsMargins(0, 0, 0, 16);
    auto* outer = new QVBoxLayout(this);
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
    if (m_action)
        head->addWidget(m_action, 0, Qt::AlignVCenter);
    outer->addLayout(head);

    // The subtitle label exists only when a subtitle text was given; m_subtitle then stays null,
    // which restyle and retranslate both check.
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
    // Null entries in `children` are skipped by addChild rather than added as empty slots.
    for (QWidget* child : children)
        addChild(child);

    // Both run after every label exists, because they read m_title and m_subtitle.
    restyle();
    retranslate();
    // With `this` as the context, both connections end when the section is destroyed.
    connect(ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] { restyle(); });
    connect(&L10nContext::instance(), &L10nContext::languageChanged, this, [this] { retranslate(); });
}

void PageSection::addChild(QWidget* child)
{
    if (child)
        m_body->addWidget(child);
}

void PageSection::paintEvent(QPaintEvent*)
{
    // For a section 300 pixels tall, the card covers rows 0 to 284 and the last 16 stay empty.
    QPainter p(this);
    // The section's bottom 16 pixels are the gap to the next one.
    paintHairlineCard(p, hairlineCardShape(QRectF(rect()).adjusted(0, 0, 0, -16), 14));
}

void PageSection::restyle()
{
    // HexArgb keeps the alpha of the muted colour in the style sheet.
    if (m_subtitle)
        m_subtitle->setStyleSheet(
            QStringLiteral("QLabel { color: %1; font-size: 13px; }").arg(wb().textMuted.name(QColor::HexArgb)));
    // Repaints so the card is drawn again after a theme change, not only the subtitle.
    update();
}

void PageSection::retranslate()
{
    // Resolved on every language change, so the labels follow the current language.
    m_title->setText(m_titleText.resolve());
    if (m_subtitle && m_subtitleText)
        m_subtitle->setText(m_subtitleText->resolve());
}

} // namespace wb
