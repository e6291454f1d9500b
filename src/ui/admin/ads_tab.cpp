/*
 * Builds the house-ads tab of the administrators' screen: a button for a new ad, an inline error,
 * and a column of AdRow widgets, each an AdThumb picture, a title, a detail line and an eye mark
 * for whether the ad is on. AdsTab loads the list from the admin API the first time it is shown,
 * keeps the whole answer in m_ads and builds rows kRowsStep at a time through showMoreRows.
 * Activating a row or pressing the new button opens AdDialog through the shell; a true answer
 * reloads the list, and a reload or a preview replaces every row. Pictures are fetched through
 * RemotePictures for the row they belong to.
 */
#include "ui/admin/ads_tab.h"

#include "ui/kit/focus_body.h"

#include "data/admin_api.h"
#include "l10n/l10n_context.h"
#include "platform/async.h"
#include "state/app_scope.h"
#include "ui/kit/error_text.h"
#include "ui/kit/remote_pictures.h"
#include "ui/kit/server_call.h"
#include "ui/kit/server_url.h"
#include "ui/admin/ad_dialog.h"
#include "ui/admin/admin_list.h"
#include "ui/kit/format.h"
#include "ui/kit/shell.h"
#include "ui/style/theme.h"
#include "ui/style/wb_paint.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace wb {

namespace {

// The thumbnail's fixed box; setFixedSize keeps the row layout from stretching or shrinking it.
constexpr int kThumbWidth = 56;
constexpr int kThumbHeight = 40;

} // namespace

// ----- AdThumb ------------------------------------------------------------------------------------------------

AdThumb::AdThumb(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("adThumb"));
    setFixedSize(kThumbWidth, kThumbHeight);
}

// An empty pixmap brings the megaphone back, since paintEvent tests isNull; update() schedules the
// repaint that shows the change.
void AdThumb::setPicture(QPixmap picture)
{
    m_picture = std::move(picture);
    update();
}

void AdThumb::paintEvent(QPaintEvent*)
{
    const WbColors& c = wb();
    QPainter p(this);
    // Both branches paint through this painter with the rounded shape of corner radius 8; only the
    // empty case fills that shape with the accent ground.
    const QPainterPath shape = clipToPictureFrame(p, QRectF(rect()), 8);
    if (m_picture.isNull()) {
        p.fillPath(shape, c.accentBg);
        // The 22 × 22 icon is centred by taking 11 off each half: in the 56 × 40 box its corner
        // lands at (17, 9).
        paintIcon(p, wbIcon(u"megaphone"), QRectF(width() / 2.0 - 11, height() / 2.0 - 11, 22, 22), c.accentText);
        return;
    }
    paintCovering(p, QRectF(rect()), m_picture);
}

// ----- AdRow --------------------------------------------------------------------------------------------------

AdRow::AdRow(AdminAd ad, QWidget* parent) : AdminRow(parent), m_ad(std::move(ad)), m_active(m_ad.active)
{
    setObjectName(QStringLiteral("adRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 12, 8);
    row->setSpacing(12);
    m_thumb = new AdThumb(this);
    row->addWidget(m_thumb, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("adRowTitle"));
    // Plain text, so an ad title containing markup shows as typed.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_title->setFont(wbFont(14, QFont::DemiBold));
    // The title is set once, since it comes from the ad; refresh rebuilds only the translated
    // detail line, the colours, the spoken name and the eye.
    m_title->setText(shownText(m_ad.title));
    m_detail = new QLabel(this);
    m_detail->setObjectName(QStringLiteral("adRowDetail"));
    m_detail->setTextFormat(Qt::PlainText);
    m_detail->setWordWrap(true);
    m_detail->setFont(wbFont(12));
    texts->addWidget(m_title);
    texts->addWidget(m_detail);
    row->addLayout(texts, 1);
    m_eye = new QLabel(this);
    m_eye->setObjectName(QStringLiteral("adRowActive"));
    m_eye->setFixedSize(20, 20);
    row->addWidget(m_eye, 0, Qt::AlignVCenter);
    // refresh is also called once right away so the row starts styled and with its detail line
    // filled.
    followThemeAndLanguage(this, [this] { refresh(); });
    refresh();
}

// Joins placement, language and counts with " · ". For a banner ad with locale "de", 120 shows and
// 4 clicks, the result is the banner text, then "de", then admin.adStats filled with shows = 120
// and clicks = 4.
QString AdRow::detailText(const AdminAd& ad)
{
    const QString& locale = ad.locale;
    // A placement this version does not know (a newer server's, or none) has no text of its own.
    QString placementText = t(QStringLiteral("admin.placementUnknown"));
    if (ad.placement == AdminAdPlacement::banner)
        placementText = t(QStringLiteral("admin.placement.banner"));
    else if (ad.placement == AdminAdPlacement::interstitial)
        placementText = t(QStringLiteral("admin.placement.interstitial"));
    // An empty locale means the ad shows in every language, so the translated "all languages" text
    // stands in its place.
    return placementText + QStringLiteral(" · ") +
           (locale.isEmpty() ? t(QStringLiteral("admin.allLanguages")) : locale) + QStringLiteral(" · ") +
           t(QStringLiteral("admin.adStats"),
             {{QStringLiteral("shows"), ad.impressions}, {QStringLiteral("clicks"), ad.clicks}});
}

void AdRow::refresh()
{
    const WbColors& c = wb();
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(c.text.name()));
    m_detail->setStyleSheet(QStringLiteral("color: %1;").arg(c.textMuted.name()));
    m_detail->setText(detailText(m_ad));
    // The title is simplified (runs of whitespace, line breaks included, become one space) and
    // empty parts are dropped, so a row with no title is spoken as its detail alone, with no stray
    // comma.
    QStringList spoken{m_title->text().simplified(), m_detail->text()};
    spoken.removeAll(QString());
    setAccessibleName(spoken.join(QStringLiteral(", ")));
    // m_active is copied from the ad when the row is built, so the eye changes only when a reload
    // builds new rows.
    m_eye->setPixmap(tintedIcon(m_active ? u"eye" : u"eye-off", c.textMuted).pixmap(20, 20));
    update();
}

// ----- AdsTab -------------------------------------------------------------------------------------------------

AdsTab::AdsTab(AppScope& scope, QWidget* parent) : QWidget(parent), m_scope(scope)
{
    setObjectName(QStringLiteral("adsTab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list = new AdminList(QStringLiteral("adminAdsList"), this);
    layout->addWidget(m_list);
    QVBoxLayout* column = m_list->column();

    // Everything in the tab is a child of the list's scrolling content, so it scrolls together
    // with the rows.
    m_new = new QPushButton(m_list->content());
    m_new->setObjectName(QStringLiteral("adNew"));
    m_new->setProperty("kind", QStringLiteral("filled"));
    m_new->setCursor(Qt::PointingHandCursor);
    column->addWidget(m_new, 0, Qt::AlignLeft);
    column->addSpacing(12);

    m_error = new InlineMessage(QStringLiteral("adsError"), InlineMessage::Tone::danger, m_list->content());
    m_error->setFont(wbFont(13));
    m_error->setContentsMargins(0, 0, 0, 8);
    column->addWidget(m_error);

    // Rows live in their own widget so rows() finds them among its direct children only, and
    // setAds can clear them without touching the button, the error or "Show more".
    m_rows = new QWidget(m_list->content());
    m_rows->setObjectName(QStringLiteral("adRows"));
    m_rowsColumn = new QVBoxLayout(m_rows);
    m_rowsColumn->setContentsMargins(0, 0, 0, 0);
    m_rowsColumn->setSpacing(2);
    column->addWidget(m_rows);

    m_more = new QPushButton(m_list->content());
    m_more->setObjectName(QStringLiteral("adsMore"));
    m_more->setProperty("kind", QStringLiteral("text"));
    m_more->setAutoDefault(false);
    m_more->setCursor(Qt::PointingHandCursor);
    // Hidden until showMoreRows finds ads beyond those already built.
    m_more->hide();
    column->addWidget(m_more, 0, Qt::AlignHCenter);
    connect(m_more, &QPushButton::clicked, this, [this] { showMoreRows(); });

    // No ad means the dialog creates a new one; detach starts the coroutine without waiting for
    // it.
    connect(m_new, &QPushButton::clicked, this, [this] { detach(edit(std::nullopt)); });
    followThemeAndLanguage(this, [this] {
        restyle();
        m_new->setText(t(QStringLiteral("admin.adNew")));
        m_more->setText(t(QStringLiteral("admin.more")));
    });
    // The same steps the theme and language hook runs, done once so the tab starts styled and
    // labelled.
    restyle();
    m_new->setText(t(QStringLiteral("admin.adNew")));
    m_more->setText(t(QStringLiteral("admin.more")));
}

QList<AdRow*> AdsTab::rows() const
{
    // Rows given to deleteLater are first taken out of m_rows, so they are no longer listed here.
    return m_rows->findChildren<AdRow*>(QString(), Qt::FindDirectChildrenOnly);
}

void AdsTab::preview(std::optional<std::vector<AdminAd>> ads, std::optional<QString> error)
{
    // Marking the tab started keeps its first showing from asking the server, and cancelling
    // m_loads keeps an answer still on its way from replacing the preview.
    m_started = true;
    m_loads.cancel();
    // With no list the rows already shown stay; the error is replaced either way, and nullopt
    // clears it.
    if (ads)
        setAds(std::move(*ads));
    setError(std::move(error));
}

void AdsTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first showing loads; later showings keep what is there, and edit reloads after a
    // saved change.
    if (!m_started) {
        m_started = true;
        detach(load());
    }
}

void AdsTab::restyle()
{
    const WbColors& c = wb();
    // The plus icon is tinted white for the filled button and tinted again on every theme change.
    m_new->setIcon(tintedIcon(u"plus", c.white));
}

void AdsTab::setError(std::optional<QString> error)
{
    m_errorText = std::move(error);
    m_error->setMessage(m_errorText);
}

void AdsTab::setAds(std::vector<AdminAd> ads)
{
    // Each row leaves the layout and is hidden before its deletion is scheduled, so the list never
    // shows old and new rows together.
    for (AdRow* row : rows()) {
        m_rowsColumn->removeWidget(row);
        row->hide();
        // Out of the list at once; a click it is still delivering may finish first.
        row->setParent(nullptr);
        row->deleteLater();
    }
    m_ads = std::move(ads);
    // Counting restarts from zero, so the new list starts with at most kRowsStep rows.
    m_shown = 0;
    showMoreRows();
}

void AdsTab::showMoreRows()
{
    // The last "show more" hands the keys, as it goes, to the first row it brought, not to whatever follows it.
    const bool moreHadKeys = window()->focusWidget() == m_more;
    QWidget* firstAdded = nullptr;
    // With 120 ads and 100 shown, end is min(120, 150) = 120; with no list at all, end is 0 and no
    // row is built.
    const std::size_t end = std::min(m_ads ? m_ads->size() : 0, m_shown + kRowsStep);
    for (; m_shown < end; ++m_shown) {
        const AdminAd& ad = (*m_ads)[m_shown];
        auto* row = new AdRow(ad, m_rows);
        if (!firstAdded)
            firstAdded = row;
        m_rowsColumn->addWidget(row);
        // The row is captured so the dialog gets the ad the row holds when it is activated.
        connect(row, &AdRow::activated, this, [this, row] { detach(edit(row->ad())); });
        const QString& image = ad.imageUrl;
        // An ad without an image keeps the megaphone.
        if (!image.isEmpty())
            loadPicture(row, serverUrl(m_scope.api(), image));
    }
    const bool more = m_ads && m_shown < m_ads->size();
    // The keys move only when the button is about to hide; while more ads remain, the button stays
    // and keeps them.
    if (moreHadKeys && !more && firstAdded) {
        // A row put into a shown list shows a turn later; it takes the keys at once all the same.
        firstAdded->show();
        if (QWidget* first = firstTabStopIn(firstAdded))
            first->setFocus(Qt::OtherFocusReason);
    }
    m_more->setVisible(more);
}

void AdsTab::loadPicture(AdRow* row, const QString& url)
{
    // A row a reload has replaced meanwhile takes nothing.
    RemotePictures::instance().fetch(url, row, [row](const QPixmap& picture) { row->thumb()->setPicture(picture); });
}

QCoro::Task<> AdsTab::load()
{
    // The guard is checked after the answer arrives; preview cancels m_loads so that an older
    // load's answer is dropped there.
    const WorkGuard guard = m_loads.begin();
    AdminApi& api = m_scope.adminApi();
    auto pending = serverCall(api.adminAds());
    CallResult<std::vector<AdminAd>> answer = co_await std::move(pending);
    if (!guard)
        co_return;
    // On failure the list in m_ads and its rows stay as they were; only the error changes.
    if (!answer) {
        // The rows shown stay as they were.
        setError(errorText(answer.failure()));
        co_return;
    }
    // On success the rows are rebuilt first, then the last error is cleared.
    setAds(std::move(*answer));
    setError(std::nullopt);
}

QCoro::Task<> AdsTab::edit(std::optional<AdminAd> ad)
{
    // Without a shell to show it, no dialog opens and nothing changes.
    Shell* shell = Shell::current();
    if (!shell)
        co_return;
    // The page deletes this tab when another is chosen, so the guard is checked after the dialog
    // before anything here is touched.
    const WorkGuard guard(this);
    // Read before the ad is moved into the dialog.
    const QString oldPicture = ad ? ad->imageUrl : QString();
    auto asking = shell->showDialog(new AdDialog(m_scope, std::move(ad)));
    const QVariant answer = co_await std::move(asking);
    // Only a boolean true counts as a saved change; a cancel or any other answer leaves the list
    // as it is.
    if (!guard || answer.typeId() != QMetaType::Bool || !answer.toBool())
        co_return;
    // The server may serve a new picture under the ad's old address: what was fetched from it is old now.
    if (!oldPicture.isEmpty())
        RemotePictures::instance().refresh(serverUrl(m_scope.api(), oldPicture));
    // The reload comes after the refresh, so rebuilt rows fetch the ad's picture anew.
    auto loading = load();
    co_await std::move(loading);
}

} // namespace wb
