/*
 * Builds the sign-in page: a scroll area filling the widget, with a centred card inside it, and
 * the language and theme switcher floating above both at the top right. The card's layout holds
 * the brand mark, the wordmark, the optional title and then the children, in that order. Neither
 * the scroll area nor the switcher is in a layout; resizeEvent places them. The title is
 * re-resolved on each language change, and the card restyles its shadow on each theme change.
 */
#include "ui/controls/auth_card.h"

#include "ui/style/brand.h"
#include "ui/style/theme.h"
#include "ui/style/wb_paint.h"
#include "l10n/l10n_context.h"
#include "ui/controls/prefs_controls.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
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
        auto* shadow = new QGraphicsDropShadowEffect(this);
        // Shadow 12 below and blurred over 40; its colour is set in restyle.
        shadow->setOffset(0, 12);
        shadow->setBlurRadius(40);
        setGraphicsEffect(shadow);
        restyle();
        connect(ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] { restyle(); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The surface and outline are painted by the shared hairline helpers with a corner radius
        // of 20.
        paintHairlineCard(p, hairlineCardShape(rect(), 20));
    }

private:
    void restyle()
    {
        QColor ink = wb().ink;
        // The shadow is the theme's ink at 7% opacity, recomputed on every theme change so it
        // follows the ink colour.
        ink.setAlphaF(0.07);
        static_cast<QGraphicsDropShadowEffect*>(graphicsEffect())->setColor(ink);
        update();
    }
};

} // namespace

AuthCard::AuthCard(PrefsNotifier& prefs, std::optional<WbText> title, QList<QWidget*> children, QWidget* parent)
    : QWidget(parent), m_titleText(std::move(title))
{
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("authScroll"));
    // Tab goes from control to control; the frame that scrolls them is no stop of its own (a nameless one).
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->viewport()->setAutoFillBackground(false);
    // The area has no parent until setWidget takes it into the scroll area.
    auto* area = new QWidget;
    area->setAutoFillBackground(false);
    m_scroll->setWidget(area);

    // Room at the top for the switcher, so a low window never puts the card under it.
    auto* rows = new QVBoxLayout(area);
    rows->setContentsMargins(16, 64, 16, 32);
    rows->addStretch(1);
    auto* line = new QHBoxLayout;
    line->addStretch(1);
    m_card = new CardFrame;
    m_card->setMaximumWidth(kMaxWidth);
    m_card->setMinimumWidth(280);
    m_card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // A stretch of 100 against 1 on each side lets the card take nearly all spare width between
    // 280 and kMaxWidth; past that width the side stretches centre it.
    line->addWidget(m_card, 100);
    line->addStretch(1);
    rows->addLayout(line);
    // Equal stretches above and below centre the card vertically when it is shorter than the view.
    rows->addStretch(1);

    m_content = new QVBoxLayout(m_card);
    m_content->setContentsMargins(28, 28, 28, 28);
    m_content->setSpacing(12);
    m_content->addWidget(new BrandMark(56), 0, Qt::AlignHCenter);
    m_content->addWidget(new BrandWordmark(30), 0, Qt::AlignHCenter);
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
    // Passes through addChild, so null entries are skipped.
    for (QWidget* child : children)
        addChild(child);

    // A child of the page, not of the card's layout; raise keeps it above the scroll area created
    // before it.
    m_prefs = new PrefsControls(prefs, true, this);
    m_prefs->setObjectName(QStringLiteral("prefsControls"));
    m_prefs->raise();

    retranslate();
    connect(&L10nContext::instance(), &L10nContext::languageChanged, this, [this] { retranslate(); });
}

void AuthCard::addChild(QWidget* child)
{
    if (child)
        m_content->addWidget(child);
}

void AuthCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_scroll->setGeometry(rect());
    const QSize hint = m_prefs->sizeHint();
    // Pinned 16 from the top and the right at its hinted size. Example: width 800 and a hint of
    // 120 by 40 give x 664, y 16.
    m_prefs->setGeometry(width() - 16 - hint.width(), 16, hint.width(), hint.height());
    m_prefs->raise();
}

void AuthCard::retranslate()
{
    // The label exists only when a title was given, so an untitled card has nothing to translate.
    if (m_title && m_titleText)
        m_title->setText(m_titleText->resolve());
}

} // namespace wb
