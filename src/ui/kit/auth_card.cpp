/*
 * Lays out the sign-in screens: a page-wide column, centred vertically, holds a rounded card with
 * a soft shadow, the brand mark, the wordmark, an optional title and the caller's widgets, with
 * the preference controls in the page's corner. The shadow's colour follows the theme, and the
 * title's text follows the language.
 */
#include "ui/kit/auth_card.h"

#include "ui/style/brand.h"
#include "ui/style/theme.h"
#include "ui/style/wb_paint.h"
#include "l10n/l10n_context.h"
#include "ui/controls/prefs_controls.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace wb {

namespace {

// The card of the sign-in screens: surface, outline, rounded 20, soft shadow.
class CardFrame : public QWidget
{
public:
    explicit CardFrame(QWidget* parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("authCard"));
        // The shadow falls 12 pixels below the card with a 40-pixel blur; its colour is set by
        // restyle().
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setOffset(0, 12);
        shadow->setBlurRadius(40);
        setGraphicsEffect(shadow);
        restyle();
        // A theme change recolours the shadow and repaints the card.
        connect(ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] { restyle(); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        paintHairlineCard(p, hairlineCardShape(rect(), 20));
    }

private:
    void restyle()
    {
        QColor ink = wb().ink;
        // The theme's ink at 7% opacity gives a faint shadow in any theme.
        ink.setAlphaF(0.07);
        // The cast relies on the drop-shadow effect installed in the constructor still being the
        // widget's effect.
        static_cast<QGraphicsDropShadowEffect*>(graphicsEffect())->setColor(ink);
        update();
    }
};

} // namespace

AuthCard::AuthCard(PrefsNotifier& prefs, std::optional<WbText> title, QList<QWidget*> children, QWidget* parent)
    // The column takes the whole page, so the card's shadow falls outside the card unclipped; the margins lie
    // around the card instead.
    : PageFrame({.name = QStringLiteral("auth"), .maxWidth = QWIDGETSIZE_MAX, .margins = {0, 0, 0, 0}, .middle = true},
                parent),
      m_titleText(std::move(title))
{
    m_card = new CardFrame;
    // The card stays between 280 pixels and kMaxWidth wide.
    m_card->setMaximumWidth(kMaxWidth);
    m_card->setMinimumWidth(280);
    m_card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* line = new QHBoxLayout;
    // Room at the top for the switcher, so a low window never puts the card under it.
    line->setContentsMargins(16, 64, 16, 32);
    line->addStretch(1);
    // With stretch factors of 1, 100 and 1 the card takes nearly all of the width up to its
    // maximum, and beyond that the two stretches share the rest equally, which keeps the card
    // centred.
    line->addWidget(m_card, 100);
    line->addStretch(1);
    addRow(line);

    m_content = new QVBoxLayout(m_card);
    m_content->setContentsMargins(28, 28, 28, 28);
    m_content->setSpacing(12);
    m_content->addWidget(new BrandMark(56), 0, Qt::AlignHCenter);
    m_content->addWidget(new BrandWordmark(30), 0, Qt::AlignHCenter);
    // A title label exists only when a title was given.
    if (m_titleText) {
        m_title = new QLabel;
        m_title->setObjectName(QStringLiteral("authTitle"));
        m_title->setAlignment(Qt::AlignCenter);
        m_title->setWordWrap(true);
        QFont f = m_title->font();
        f.setPixelSize(18);
        f.setBold(true);
        m_title->setFont(f);
        m_content->addWidget(m_title);
    }
    // addChild() skips null entries, so callers may pass empty slots.
    for (QWidget* child : children)
        addChild(child);

    m_prefs = new PrefsControls(prefs, true);
    m_prefs->setObjectName(QStringLiteral("prefsControls"));
    setCorner(m_prefs);

    // Sets the title's first text. The connection below only covers later language changes.
    retranslate();
    connect(&L10nContext::instance(), &L10nContext::languageChanged, this, [this] { retranslate(); });
}

void AuthCard::addChild(QWidget* child)
{
    if (child)
        m_content->addWidget(child);
}

void AuthCard::retranslate()
{
    // Both checks are needed: the label exists only when a title text was given.
    if (m_title && m_titleText)
        m_title->setText(m_titleText->resolve());
}

} // namespace wb
