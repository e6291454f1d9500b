/*
 * Lays the idle detector's warning over the host's content as a dimmed Overlay with a card in the
 * middle. The host follows the detector's stateChanged signal: a visible state creates the Overlay
 * on first need and passes every later state to it, and a hidden state hides and deletes it and
 * gives the keyboard back to whoever held it when the warning appeared. Overlay::setState stores
 * the state and rebuilds the texts and colours from it, and theme or language changes repeat those
 * steps with the stored state. Its two buttons hand the user's answer back to the detector, whose
 * next state then reaches the host.
 */
#include "app/idle_warning_host.h"

#include "ui/style/theme.h"
#include "l10n/l10n_context.h"
#include "platform/async.h"
#include "state/idle_detector.h"
#include "ui/kit/format.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace wb {

namespace {

constexpr int kCardWidth = 440;
constexpr int kCardPadding = 24;
constexpr int kCardRadius = 20;
constexpr int kIconSize = 40;
constexpr double kBackdropOpacity = 0.55;
// Compared with <= in restyle, so at 10 seconds left the countdown already turns red and at 11 it
// does not.
constexpr int kDangerFromSeconds = 10;

QFont uiFont(int pixelSize, QFont::Weight weight)
{
    QFont f(kUiFontFamily);
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

void setTextColor(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    w->setPalette(p);
}

// A pause sign on a warning-coloured disc.
class PauseIcon : public QWidget
{
public:
    explicit PauseIcon(QWidget* parent) : QWidget(parent) { setFixedSize(kIconSize, kIconSize); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const WbColors& c = wb();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(c.warningBg);
        p.drawEllipse(rect());
        p.setBrush(c.warning);
        // Two bars 4 wide with a gap of 4 make a 12-wide sign; on the 40-pixel disc it starts at
        // (40 - 12) / 2 = 14 across and (40 - 14) / 2 = 13 down.
        const qreal barW = 4, barH = 14, gap = 4;
        const qreal top = (height() - barH) / 2.0;
        const qreal left = (width() - (2 * barW + gap)) / 2.0;
        p.drawRoundedRect(QRectF(left, top, barW, barH), 1.5, 1.5);
        p.drawRoundedRect(QRectF(left + barW + gap, top, barW, barH), 1.5, 1.5);
    }
};

// Minutes and seconds in large bold digits that all take the same width, so the text does not jiggle as it
// counts down. The colour is kept in the "color" property.
class Countdown : public QLabel
{
public:
    explicit Countdown(QWidget* parent) : QLabel(parent)
    {
        setObjectName(QStringLiteral("idleCountdown"));
        setFont(uiFont(48, QFont::Bold));
        setAlignment(Qt::AlignCenter);
    }

    void setColor(const QColor& c)
    {
        setProperty("color", c);
        update();
    }

    // Each digit is counted at the width of the widest digit, so for example "4:59" and "4:11" ask
    // for the same width and the layout does not shift as the seconds change.
    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        int w = 0;
        for (const QChar ch : text())
            w += cellWidth(fm, ch);
        return {w, fm.height()};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(font());
        p.setPen(property("color").value<QColor>());
        const QFontMetrics fm(font());
        // The run of cells is centred in the label, and each character is drawn centred in its own
        // cell, so narrow digits sit in the middle of a wide slot.
        qreal x = (width() - sizeHint().width()) / 2.0;
        for (const QChar ch : text()) {
            const int w = cellWidth(fm, ch);
            p.drawText(QRectF(x, 0, w, height()), Qt::AlignCenter, QString(ch));
            x += w;
        }
    }

private:
    // Non-digits such as the colon keep their own advance; the widest digit is measured again on
    // every call.
    static int cellWidth(const QFontMetrics& fm, QChar ch)
    {
        if (!ch.isDigit())
            return fm.horizontalAdvance(ch);
        int widest = 0;
        for (char d = '0'; d <= '9'; ++d)
            widest = std::max(widest, fm.horizontalAdvance(QLatin1Char(d)));
        return widest;
    }
};

// The white card in the middle.
class Card : public QWidget
{
public:
    explicit Card(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("idleCard"));
        setFixedWidth(kCardWidth);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const WbColors& c = wb();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(c.border, 1));
        p.setBrush(c.surface);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
    }
};

// The dimmed layer over the whole window with the warning card. It takes every pointer event, so nothing
// below can be clicked while the warning shows.
class Overlay : public QWidget
{
public:
    Overlay(IdleDetector* detector, QWidget* parent) : QWidget(parent), m_detector(detector)
    {
        setObjectName(QStringLiteral("idleOverlay"));
        setAttribute(Qt::WA_NoMousePropagation);

        // The card is a plain child with no layout on the overlay itself; placeCard centres it by
        // hand on each resize and text change.
        m_card = new Card(this);
        auto* column = new QVBoxLayout(m_card);
        column->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
        column->setSpacing(16);

        auto* header = new QHBoxLayout;
        header->setSpacing(14);
        header->addWidget(new PauseIcon(m_card), 0, Qt::AlignVCenter);
        m_title = new QLabel(m_card);
        m_title->setObjectName(QStringLiteral("idleTitle"));
        m_title->setFont(uiFont(18, QFont::Bold));
        m_title->setWordWrap(true);
        header->addWidget(m_title, 1, Qt::AlignVCenter);
        column->addLayout(header);

        m_body = new QLabel(m_card);
        m_body->setObjectName(QStringLiteral("idleBody"));
        m_body->setFont(uiFont(14, QFont::Normal));
        m_body->setWordWrap(true);
        column->addWidget(m_body);

        m_countdown = new Countdown(m_card);
        column->addWidget(m_countdown, 0, Qt::AlignHCenter);

        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(12);
        m_stop = new QPushButton(m_card);
        m_stop->setObjectName(QStringLiteral("idleStopButton"));
        m_ok = new QPushButton(m_card);
        m_ok->setObjectName(QStringLiteral("idleOkButton"));
        m_ok->setProperty("kind", QStringLiteral("filled"));
        buttons->addWidget(m_stop, 1);
        buttons->addWidget(m_ok, 1);
        column->addLayout(buttons);

        // The buttons hand the answer to the detector and do not wait for it.
        connect(m_stop, &QPushButton::clicked, this, [this] {
            if (m_detector)
                detach(m_detector->stopNow());
        });
        connect(m_ok, &QPushButton::clicked, this, [this] {
            if (m_detector)
                detach(m_detector->dismiss());
        });
        connect(ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] { restyle(); });
        connect(&L10nContext::instance(), &L10nContext::languageChanged, this, [this] { retranslate(); });
        // Only the colours are set here; the texts come with the first setState, which the host
        // sends right after construction.
        restyle();
    }

    void setState(const IdleState& state)
    {
        m_state = state;
        retranslate();
        restyle();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QColor dim = wb().ink;
        dim.setAlphaF(kBackdropOpacity);
        p.fillRect(rect(), dim);
    }
    void resizeEvent(QResizeEvent*) override { placeCard(); }
    // These handlers accept the pointer events, and with WA_NoMousePropagation nothing passes down
    // to the screens or dialogs beneath.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }
    void mouseMoveEvent(QMouseEvent* e) override { e->accept(); }
    void wheelEvent(QWheelEvent* e) override { e->accept(); }

private:
    void placeCard()
    {
        // The card's layout holds word-wrapped labels, so its height depends on the fixed width;
        // when no height-for-width is reported the size hint's height is used instead.
        const int h =
            m_card->heightForWidth(kCardWidth) > 0 ? m_card->heightForWidth(kCardWidth) : m_card->sizeHint().height();
        // On a 600-wide window the card starts at (600 - 440) / 2 = 80; on a window shorter than
        // the card the top stays at 0 and the card runs past the bottom edge.
        m_card->setGeometry((width() - kCardWidth) / 2, std::max(0, (height() - h) / 2), kCardWidth, h);
    }

    void retranslate()
    {
        const L10nContext& l10n = L10nContext::instance();
        const QString time = idleSinceText(m_state.idleSince);
        m_title->setText(l10n.t(QStringLiteral("idle.title")));
        m_body->setText(l10n.t(QStringLiteral("idle.body"), {{QStringLiteral("time"), time}}));
        // The countdown shows fmtClock's text without its first three characters.
        m_countdown->setText(fmtClock(m_state.secondsLeft).mid(3));
        m_stop->setText(l10n.t(QStringLiteral("idle.stop")));
        m_ok->setText(l10n.t(QStringLiteral("idle.ok")));
        // The Countdown's size hint follows its text, so the layout is told it changed and the
        // card is placed again for the new texts.
        m_countdown->updateGeometry();
        placeCard();
    }

    void restyle()
    {
        const WbColors& c = wb();
        setTextColor(m_title, c.text);
        setTextColor(m_body, c.textMuted);
        // Under the theme's danger colour from kDangerFromSeconds down, the normal text colour
        // above it.
        m_countdown->setColor(m_state.secondsLeft <= kDangerFromSeconds ? c.danger : c.text);
        update();
    }

    QPointer<IdleDetector> m_detector;
    IdleState m_state;
    QWidget* m_card;
    QLabel* m_title;
    QLabel* m_body;
    Countdown* m_countdown;
    QPushButton* m_stop;
    QPushButton* m_ok;
};

} // namespace

QString idleSinceText(const std::optional<Instant>& idleSince)
{
    // Without a start time the placeholder is filled with an empty, not a missing, text.
    if (!idleSince)
        return QStringLiteral("");
    // Converted to local time, so the user sees their own clock's hour and minute.
    return idleSince->toDateTime().toLocalTime().toString(QStringLiteral("HH:mm"));
}

IdleWarningHost::IdleWarningHost(IdleDetector* detector, QWidget* content, QWidget* parent)
    : QWidget(parent), m_detector(detector), m_content(content)
{
    // The content becomes a child of the host, which gives it the host's whole rect in
    // resizeEvent.
    if (m_content)
        m_content->setParent(this);
    if (detector) {
        connect(detector, &IdleDetector::stateChanged, this,
                [this](const IdleState&, const IdleState& now) { showState(now); });
        // A detector that disappears while its warning shows leaves no overlay behind: the hidden
        // state removes it.
        connect(detector, &QObject::destroyed, this, [this] { showState(IdleState::hidden()); });
        // A warning already showing when the host is built appears at once rather than at the next
        // state change.
        showState(detector->state());
    }
}

QWidget* IdleWarningHost::overlay() const
{
    return m_overlay;
}

QSize IdleWarningHost::sizeHint() const
{
    return m_content ? m_content->sizeHint() : QWidget::sizeHint();
}

QSize IdleWarningHost::minimumSizeHint() const
{
    return m_content ? m_content->minimumSizeHint() : QWidget::minimumSizeHint();
}

// Content and overlay both fill the host; the overlay, raised above, covers the content entirely.
void IdleWarningHost::resizeEvent(QResizeEvent*)
{
    if (m_content)
        m_content->setGeometry(rect());
    if (m_overlay)
        m_overlay->setGeometry(rect());
}

void IdleWarningHost::showState(const IdleState& state)
{
    if (!state.visible) {
        if (m_overlay) {
            // Gone at once; deleted later because the press that closed it may still be on its way out.
            m_overlay->hide();
            m_overlay->deleteLater();
            m_overlay = nullptr;
            // A press on one of its buttons took the keyboard focus with it; the returning user's keys go
            // where they went before the warning.
            if (m_focusBefore && m_focusBefore->isVisible() && m_focusBefore->isEnabled())
                m_focusBefore->setFocus(Qt::OtherFocusReason);
            m_focusBefore = nullptr;
        }
        return;
    }
    // m_overlay is only ever set to an Overlay made below, so the cast matches what it holds.
    auto* overlay = static_cast<Overlay*>(m_overlay.data());
    if (!overlay) {
        // Taken only when the overlay is first created, so later state updates, with the focus
        // perhaps on one of the card's buttons, do not overwrite it.
        m_focusBefore = window()->focusWidget();
        overlay = new Overlay(m_detector, this);
        m_overlay = overlay;
        overlay->setGeometry(rect());
    }
    overlay->setState(state);
    // Raised on every state, so it stays above anything placed in the host since it appeared.
    overlay->raise();
    overlay->show();
}

} // namespace wb
