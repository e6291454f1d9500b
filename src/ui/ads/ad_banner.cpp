/*
 * Shows one house ad as a strip: a label, a small picture, a title and body cut to fit, and a
 * button. The ad is asked for once, on the first show, in the current language, and the strip
 * stays hidden until an ad arrives. `rebuild` reapplies colours and texts and is the one place
 * that decides what is visible. It runs at construction, on every theme or language change, when
 * the ad arrives, and when its picture fails. Both the text block and the button lead to `open`,
 * which does nothing while there is no ad.
 */
#include "ui/ads/ad_banner.h"

#include "l10n/l10n_context.h"
#include "platform/async.h"
#include "state/app_scope.h"
#include "ui/kit/work_guard.h"
#include "ui/style/theme.h"
#include "ui/style/wb_paint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace wb {

namespace {

// Fixed size of the picture frame; the picture is scaled to cover it.
constexpr int kPictureWidth = 64;
constexpr int kPictureHeight = 40;

// One line of server text that gives up its width first, cut with an ellipsis.
class AdLine : public QLabel
{
public:
    explicit AdLine(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }
    void setFullText(QString text)
    {
        // The full text is kept apart from the shown text, so each new width can cut it afresh
        // instead of cutting an already shortened string.
        m_full = std::move(text);
        elide();
    }
    const QString& fullText() const { return m_full; }
    // A minimum width of zero lets the layout shrink this line to nothing before it takes width
    // from the label, picture or button.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
    QSize sizeHint() const override
    {
        // Asks for the whole text plus two pixels, so the line is not cut when the room is there.
        return {fontMetrics().horizontalAdvance(m_full) + 2, QLabel::sizeHint().height()};
    }

protected:
    // The cut text depends on the width, so every resize cuts it again.
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        elide();
    }
    // A new font changes the text's measured width, so it is cut again too.
    void changeEvent(QEvent* event) override
    {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange)
            elide();
    }

private:
    // Cuts at the label's current width; text that fits is shown whole.
    void elide() { setText(fontMetrics().elidedText(m_full, Qt::ElideRight, width())); }
    QString m_full;
};

// The ad's picture in a small frame with rounded corners; a plain tint while it is on its way.
class BannerThumb : public QWidget
{
public:
    explicit BannerThumb(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("adBannerPicture"));
        setFixedSize(kPictureWidth, kPictureHeight);
    }
    void setPicture(QPixmap picture)
    {
        m_picture = std::move(picture);
        update();
    }
    bool hasPicture() const { return !m_picture.isNull(); }

protected:
    // Painting is clipped to a frame with 6-pixel corners. Until a picture is set, the frame holds
    // a flat hover tint.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        clipToPictureFrame(p, QRectF(rect()), 6);
        if (m_picture.isNull()) {
            p.fillRect(rect(), wb().hover);
            return;
        }
        paintCovering(p, QRectF(rect()), m_picture);
    }

private:
    QPixmap m_picture;
};

// The title and body: a press on them opens the ad.
class AdTextBlock : public QWidget
{
public:
    AdTextBlock(std::function<void()> onOpen, QWidget* parent) : QWidget(parent), m_onOpen(std::move(onOpen))
    {
        setObjectName(QStringLiteral("adBannerText"));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The ad opens only on a left-button release that lands inside the block, so a press
        // dragged off the text opens nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onOpen)
            m_onOpen();
        QWidget::mouseReleaseEvent(event);
    }

private:
    std::function<void()> m_onOpen;
};

} // namespace

// The row starts hidden and the constructor calls `rebuild` once, so the label and colours are set
// before any ad exists.
AdBanner::AdBanner(AppScope& scope, QWidget* parent) : QWidget(parent), m_scope(scope)
{
    setObjectName(QStringLiteral("adBanner"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_row = new QWidget(this);
    m_row->setObjectName(QStringLiteral("adBannerRow"));
    auto* row = new QHBoxLayout(m_row);
    // The top line is painted inside the upper margin.
    row->setContentsMargins(16, 8 + 1, 16, 8);
    row->setSpacing(0);

    m_label = new QLabel(m_row);
    m_label->setObjectName(QStringLiteral("adBannerLabel"));
    m_label->setFont(wbFont(10, QFont::DemiBold));
    row->addWidget(m_label, 0, Qt::AlignVCenter);
    row->addSpacing(10);

    m_picture = new QWidget(m_row);
    auto* pictureBox = new QHBoxLayout(m_picture);
    pictureBox->setContentsMargins(0, 0, 10, 0);
    m_thumb = new BannerThumb(m_picture);
    pictureBox->addWidget(m_thumb);
    row->addWidget(m_picture, 0, Qt::AlignVCenter);

    // The text block gets a callback rather than a signal; it is the same `open` the button uses.
    m_text = new AdTextBlock([this] { open(); }, m_row);
    auto* lines = new QVBoxLayout(m_text);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    auto* title = new AdLine(m_text);
    m_title = title;
    m_title->setObjectName(QStringLiteral("adBannerTitle"));
    m_title->setFont(wbFont(14, QFont::Bold));
    lines->addWidget(m_title);
    auto* body = new AdLine(m_text);
    m_body = body;
    m_body->setObjectName(QStringLiteral("adBannerBody"));
    m_body->setFont(wbFont(12));
    lines->addWidget(m_body);
    row->addWidget(m_text, 1, Qt::AlignVCenter);
    row->addSpacing(10);

    m_button = new QPushButton(m_row);
    m_button->setObjectName(QStringLiteral("adBannerButton"));
    m_button->setProperty("kind", QStringLiteral("text"));
    m_button->setAutoDefault(false);
    m_button->setCursor(Qt::PointingHandCursor);
    connect(m_button, &QPushButton::clicked, this, [this] { open(); });
    row->addWidget(m_button, 0, Qt::AlignVCenter);

    outer->addWidget(m_row);
    m_row->hide();

    followThemeAndLanguage(this, [this] { rebuild(); });
    rebuild();
}

std::optional<HouseAd> AdBanner::ad() const
{
    return m_ad;
}

bool AdBanner::hasPicture() const
{
    // The cast holds because `m_thumb` is the `BannerThumb` made in the constructor.
    return static_cast<BannerThumb*>(m_thumb)->hasPicture();
}

void AdBanner::open()
{
    if (std::optional<HouseAd> shown = ad())
        openAd(m_scope, *shown);
}

void AdBanner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Each show after the first finds `m_loadStarted` set and asks nothing.
    if (!m_loadStarted)
        detach(load(L10nContext::instance().language()));
}

// Runs at most once per banner. No reply, or a reply without a house ad, leaves the strip hidden
// for good.
QCoro::Task<> AdBanner::load(QString language)
{
    if (m_loadStarted)
        co_return;
    // Set before the request, so whatever shows or refreshes the banner meanwhile asks nothing more.
    m_loadStarted = true;
    AppScope& scope = m_scope;
    WorkGuard guard(this);
    auto asking = fetchAd(scope, QStringLiteral("banner"), std::move(language));
    std::optional<AdReply> reply = co_await std::move(asking);
    // Only a guard that still holds after the wait lets the answer touch the banner.
    if (!guard || !reply)
        co_return;
    const std::optional<HouseAd> house = reply->house;
    if (!house)
        co_return;
    m_ad = house;
    rebuild();
    // The impression is counted right after the ad is first made visible; since the load runs
    // once, this happens once.
    trackAd(scope, *house, QStringLiteral("impression"));
    if (house->imageUrl) {
        loadAdPicture(
            this, scope, *house->imageUrl,
            [this](QPixmap picture) { static_cast<BannerThumb*>(m_thumb)->setPicture(std::move(picture)); },
            [this] {
                // A picture that cannot be had is left out; the text takes its place.
                m_pictureFailed = true;
                rebuild();
            });
    }
}

// Colours are set on every call, before the ad check, so a theme change reaches even a hidden
// strip.
void AdBanner::rebuild()
{
    const WbColors& c = wb();
    m_label->setText(L10nContext::instance().t(QStringLiteral("ad.label")));
    m_label->setStyleSheet(QStringLiteral("QLabel { color: %1; border: 1px solid %2; border-radius: 4px; padding: 1px "
                                          "5px; background: transparent; }")
                               .arg(c.textMuted.name(), c.borderStrong.name()));
    m_title->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(c.text.name()));
    m_body->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(c.textMuted.name()));

    const std::optional<HouseAd> house = ad();
    if (!house) {
        m_row->hide();
        // With a fixed vertical size policy, the banner's height follows its hint;
        // `updateGeometry` lets it collapse when the row hides.
        updateGeometry();
        update();
        return;
    }
    static_cast<AdLine*>(m_title)->setFullText(house->title);
    const std::optional<QString> body = house->shownBody();
    static_cast<AdLine*>(m_body)->setFullText(body.value_or(QString()));
    // An empty `shownBody` hides the body line, leaving the title alone.
    m_body->setVisible(body.has_value());
    m_button->setText(adButtonText(*house));
    // The tooltip carries the full title and body, since either line may be cut.
    m_text->setToolTip(body ? house->title + QLatin1Char('\n') + *body : house->title);
    // The frame shows its tint while a picture is on its way. It disappears only if the ad has no
    // picture URL or the picture failed.
    m_picture->setVisible(house->imageUrl && !m_pictureFailed);
    m_row->show();
    updateGeometry();
    update();
}

void AdBanner::paintEvent(QPaintEvent*)
{
    // Nothing is painted while the row is hidden, so an empty banner draws no background or line.
    if (!m_row->isVisible())
        return;
    QPainter p(this);
    p.fillRect(rect(), wb().surface);
    // The one-pixel top line falls in the extra pixel of the row's top margin, so no content
    // covers it.
    p.fillRect(QRect(0, 0, width(), 1), wb().border);
}

} // namespace wb
