/*
 * Builds the full-screen house-ad dialog: an optional 16:9 picture frame, a label, the title, an
 * optional body, and a row holding a close button and a main button. From the first showing, a
 * timer counts m_secondsLeft down from five. Each tick calls rebuild, which refreshes every text
 * and colour and enables the close button only once the count reaches zero. The main button runs
 * the click callback, opens the ad's address and closes through the current shell. The picture
 * arrives later through setPicture and is painted by the dialog itself, cut to its rounded
 * corners.
 */
#include "ui/ads/house_interstitial.h"

#include "l10n/l10n_context.h"
#include "platform/timer_source.h"
#include "ui/kit/shell.h"
#include "ui/controls/accessible_role.h"
#include "ui/style/theme.h"
#include "ui/style/wb_paint.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace wb {

namespace {

// Used both for the dialog's fill and for the clip that rounds the picture's top corners.
constexpr qreal kRadius = 20;

// Keeps the picture's frame at 16:9 of whatever width the dialog has.
class WideFrame : public QWidget
{
public:
    explicit WideFrame(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("interstitialPicture"));
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    // Integer arithmetic truncates, so a width of 520 gives 4680 / 16 = 292.
    int heightForWidth(int width) const override { return width * 9 / 16; }
    QSize sizeHint() const override
    {
        return {HouseInterstitial::kMaxWidth, heightForWidth(HouseInterstitial::kMaxWidth)};
    }
};

} // namespace

HouseInterstitial::HouseInterstitial(HouseAd ad, TimerSource& timers, std::function<void()> onClick, QWidget* parent)
    : QWidget(parent), m_ad(std::move(ad)), m_onClick(std::move(onClick)), m_timer(timers.makeTimer())
{
    setObjectName(QStringLiteral("houseInterstitial"));
    // Read as a dialog named by the ad's title (see rebuild).
    setAccessibleRole(this, QAccessible::Dialog);
    // The dialog stack leaves it open on a press beside it and on Escape; it closes through its own buttons.
    setProperty("dismissible", false);
    setFocusPolicy(Qt::StrongFocus);
    setMaximumWidth(kMaxWidth);
    m_timer->onTimeout = [this] { tick(); };

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // Without an image address m_frame stays null, and paintEvent and pictureFrame callers must
    // allow for that.
    if (m_ad.imageUrl) {
        m_frame = new WideFrame(this);
        col->addWidget(m_frame);
    }

    auto* text = new QVBoxLayout;
    text->setContentsMargins(20, 16, 20, 8);
    text->setSpacing(0);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("interstitialLabel"));
    m_label->setFont(wbFont(11));
    text->addWidget(m_label);
    text->addSpacing(4);
    m_title = new QLabel(m_ad.title, this);
    m_title->setObjectName(QStringLiteral("interstitialTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_title->setFont(wbFont(20, QFont::ExtraBold));
    text->addWidget(m_title);
    // m_body stays null when there is no body to show; rebuild checks it before styling.
    if (std::optional<QString> body = m_ad.shownBody()) {
        text->addSpacing(6);
        m_body = new QLabel(*body, this);
        m_body->setObjectName(QStringLiteral("interstitialBody"));
        m_body->setTextFormat(Qt::PlainText);
        m_body->setWordWrap(true);
        m_body->setFont(wbFont(14));
        text->addWidget(m_body);
    }
    col->addLayout(text);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 0, 12, 12);
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_close = new QPushButton(this);
    m_close->setObjectName(QStringLiteral("interstitialClose"));
    m_close->setProperty("kind", QStringLiteral("text"));
    m_close->setAutoDefault(false);
    m_close->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(m_close);
    m_main = new QPushButton(this);
    m_main->setObjectName(QStringLiteral("interstitialMain"));
    m_main->setProperty("kind", QStringLiteral("filled"));
    m_main->setAutoDefault(false);
    m_main->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(m_main);
    col->addLayout(buttons);

    // The check repeats the disabled state, so a click can never close the dialog while seconds
    // remain.
    connect(m_close, &QPushButton::clicked, this, [this] {
        if (m_secondsLeft < 1)
            closeNow();
    });
    // The main button works at any moment, countdown included.
    connect(m_main, &QPushButton::clicked, this, [this] {
        if (m_onClick)
            m_onClick();
        openAdAddress(m_ad);
        closeNow();
    });

    // The direct call sets every text once before the first show; later calls follow theme and
    // language changes.
    followThemeAndLanguage(this, [this] { rebuild(); });
    rebuild();
}

HouseInterstitial::~HouseInterstitial()
{
    m_timer->stop();
}

bool HouseInterstitial::countdownRunning() const
{
    return m_timer->isActive();
}

void HouseInterstitial::setPicture(QPixmap picture)
{
    m_picture = std::move(picture);
    update();
}

QSize HouseInterstitial::sizeHint() const
{
    // The layout asks the frame's heightForWidth, so the hint grows with the 16:9 picture: 292
    // pixels of it at width 520.
    return {kMaxWidth, layout()->totalHeightForWidth(kMaxWidth)};
}

QSize HouseInterstitial::minimumSizeHint() const
{
    return {std::min(kMaxWidth, 280), layout()->totalMinimumSize().height()};
}

void HouseInterstitial::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // m_started keeps a second show, after a hide, from starting the countdown again.
    if (!m_started) {
        m_started = true;
        if (m_secondsLeft >= 1)
            m_timer->start(1000, true);
    }
    // The keyboard stays with the dialog, so Escape reaches it rather than the scrim.
    QWidget* focused = window()->focusWidget();
    // A window with no focused widget also lands here, because isAncestorOf is false for null.
    if (focused != this && !isAncestorOf(focused))
        setFocus(Qt::OtherFocusReason);
}

void HouseInterstitial::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Escape is the close button: of no use during the countdown.
        event->accept();
        if (m_secondsLeft < 1)
            closeNow();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HouseInterstitial::tick()
{
    // The clamp keeps the count at zero if a tick arrives after it ran out; after five ticks it is
    // 0 and the timer stops.
    m_secondsLeft = std::max(0, m_secondsLeft - 1);
    if (m_secondsLeft < 1)
        m_timer->stop();
    rebuild();
}

void HouseInterstitial::rebuild()
{
    const WbColors& c = wb();
    m_label->setText(t(QStringLiteral("ad.label")));
    // A blank or whitespace-only title would give an empty name, so the label's text names the
    // dialog instead.
    setAccessibleName(m_ad.title.trimmed().isEmpty() ? m_label->text() : m_ad.title);
    m_label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(c.textMuted.name()));
    m_title->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(c.text.name()));
    if (m_body)
        m_body->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(c.text.name()));
    const bool closable = m_secondsLeft < 1;
    m_close->setEnabled(closable);
    // During the countdown the button shows the seconds left, for example 3 after two ticks.
    m_close->setText(closable ? t(QStringLiteral("common.close"))
                              : t(QStringLiteral("ad.closeIn"), {{QStringLiteral("s"), m_secondsLeft}}));
    m_main->setText(adButtonText(m_ad));
    update();
}

void HouseInterstitial::closeNow()
{
    m_timer->stop();
    // Without a current shell only the timer stops and the dialog stays where it is.
    if (Shell* shell = Shell::current())
        shell->closeDialog(this);
}

void HouseInterstitial::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    p.fillPath(shape, wb().surface);
    // With no frame, or a frame hidden after the picture failed, only the rounded surface is
    // drawn.
    if (!m_frame || !m_frame->isVisible())
        return;
    // The picture lies under the dialog's rounded top corners, cut to them.
    p.setClipPath(shape);
    const QRect frame = m_frame->geometry();
    // Until setPicture delivers, the frame shows a flat hover-coloured block.
    if (m_picture.isNull()) {
        p.fillRect(frame, wb().hover);
        return;
    }
    // The picture is scaled to cover the frame: a 1000x1000 picture in a 520x292 frame becomes
    // 520x520, centred so 114 pixels fall outside above and below.
    const QSize scaled = m_picture.size().scaled(frame.size(), Qt::KeepAspectRatioByExpanding);
    const QRect target(frame.center() - QPoint(scaled.width() / 2, scaled.height() / 2), scaled);
    // Intersecting keeps the rounded-corner clip while also cutting the overflow at the frame's
    // edges.
    p.setClipRect(frame, Qt::IntersectClip);
    p.drawPixmap(target, m_picture);
}

} // namespace wb
