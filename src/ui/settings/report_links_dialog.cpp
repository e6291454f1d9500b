/*
 * Shows one client's report links from the server, lets the user make new ones, give a link a new
 * password and delete links, and shows a new password once in a notice. The first show starts
 * load(), which fetches every link, keeps those of the client's server id and passes them to
 * setLinks; rows are then built one page of kRowsStep at a time. m_state holds the loading flag,
 * the links and the notice, and showListState and setNotice draw from it. Each coroutine holds a
 * guard across its server call and checks it before touching the dialog. Creating or deleting a
 * link ends with a fresh load.
 */
#include "ui/settings/report_links_dialog.h"

#include "data/reports_api.h"
#include "l10n/l10n_context.h"
#include "models/errors.h"
#include "platform/app_config.h"
#include "platform/async.h"
#include "state/app_scope.h"
#include "ui/kit/error_text.h"
#include "ui/kit/confirm_dialog.h"
#include "ui/kit/focus_body.h"
#include "ui/kit/server_call.h"
#include "ui/kit/status_view.h"
#include "ui/kit/shell.h"
#include "ui/style/theme.h"
#include "ui/style/wb_paint.h"
#include "ui/controls/wb_icon_button.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace wb {

namespace {

// Server text in a label: shown as it is, never read as markup, and selectable where the user may copy it.
QLabel* plainLabel(const QString& objectName, bool selectable, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (selectable) {
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        label->setCursor(Qt::IBeamCursor);
    }
    return label;
}

QString colorRule(const QColor& color)
{
    // HexArgb keeps the alpha, as #AARRGGBB, so a translucent theme colour stays translucent in
    // the style sheet.
    return QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb));
}

// The box of the password notice: the warning fill inside the warning outline.
class NoticeBox : public QFrame
{
public:
    explicit NoticeBox(QWidget* parent) : QFrame(parent) { setObjectName(QStringLiteral("linksNotice")); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half-pixel inset puts the 1-pixel outline on whole pixels inside the widget, so it
        // is neither blurred nor clipped; fill and outline share the one path and its radius of
        // 12.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        p.fillPath(path, wb().warningBg);
        p.setPen(QPen(wb().warningBorder, 1));
        p.drawPath(path);
    }
};

// One link: its public address and when it was made, with its two actions.
class LinkRow : public QWidget
{
public:
    // m_createdAt is kept as given, so refresh() can put it into the translated text again after a
    // language change.
    LinkRow(const QString& address, const QString& createdAt, QWidget* parent) : QWidget(parent), m_createdAt(createdAt)
    {
        setObjectName(QStringLiteral("linkRow"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 4, 0, 4);
        row->setSpacing(6);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        m_address = plainLabel(QStringLiteral("linkAddress"), true, this);
        // The address is in the monospaced font and is selectable, so it can be copied.
        m_address->setFont(ReportLinksDialog::monospaceFont(13));
        m_address->setText(address);
        m_created = plainLabel(QStringLiteral("linkCreated"), false, this);
        m_created->setFont(wbFont(12));
        texts->addWidget(m_address);
        texts->addWidget(m_created);
        row->addLayout(texts, 1);

        // The two buttons are public so the dialog can enable them and connect them for the link's
        // id.
        regenerate = new WbIconButton(wbIcon(u"refresh"), translated("links.newPassword"), this);
        regenerate->setObjectName(QStringLiteral("linkRegenerate"));
        remove = new WbIconButton(wbIcon(u"trash"), translated("common.delete"), this);
        remove->setObjectName(QStringLiteral("linkDelete"));
        remove->setDanger(true);
        row->addWidget(regenerate, 0, Qt::AlignVCenter);
        row->addWidget(remove, 0, Qt::AlignVCenter);

        // refresh() runs now and again on every theme or language change.
        followThemeAndLanguage(this, [this] { refresh(); });
        refresh();
    }

    WbIconButton* regenerate;
    WbIconButton* remove;

private:
    void refresh()
    {
        const WbColors& c = wb();
        m_address->setStyleSheet(colorRule(c.text));
        m_created->setStyleSheet(colorRule(c.textMuted));
        // The date goes into the translated text as its d parameter, exactly as it was given.
        m_created->setText(t(QStringLiteral("links.created"), {{QStringLiteral("d"), m_createdAt}}));
    }

    QString m_createdAt;
    QLabel* m_address;
    QLabel* m_created;
};

} // namespace

// The title is rebuilt on demand from the name, which is copied into the lambda before the
// employer is moved into m_employer. The web app address is derived once from the API's base
// address, and every shown link address starts with it.
ReportLinksDialog::ReportLinksDialog(AppScope& scope, Employer employer, QWidget* parent)
    : DialogCard(WbText([name = employer.name]() -> QString {
                     return t(QStringLiteral("links.title")) + QStringLiteral(" · ") + name;
                 }),
                 kBodyWidth, parent),
      m_scope(scope), m_employer(std::move(employer)), m_webAppUrl(AppConfig::webAppUrlOf(scope.api().baseUrl()))
{
    setObjectName(QStringLiteral("reportLinksDialog"));
    // A client's name is shown as typed, never as markup.

    m_notice = new NoticeBox(bodyWidget());
    auto* noticeRow = new QHBoxLayout(m_notice);
    noticeRow->setContentsMargins(14, 12, 10, 12);
    noticeRow->setSpacing(8);
    auto* noticeLines = new QVBoxLayout;
    noticeLines->setSpacing(6);
    m_noticeTitle = plainLabel(QStringLiteral("linksNoticeTitle"), false, m_notice);
    m_noticeTitle->setFont(wbFont(14, QFont::DemiBold));
    m_noticeUrl = plainLabel(QStringLiteral("linksNoticeUrl"), true, m_notice);
    m_noticeUrl->setFont(monospaceFont(13));
    m_noticePassword = plainLabel(QStringLiteral("linksNoticePassword"), true, m_notice);
    m_noticePassword->setFont(monospaceFont(13));
    noticeLines->addWidget(m_noticeTitle);
    noticeLines->addWidget(m_noticeUrl);
    noticeLines->addWidget(m_noticePassword);
    noticeRow->addLayout(noticeLines, 1);
    m_hide = new QPushButton(m_notice);
    m_hide->setObjectName(QStringLiteral("linksNoticeHide"));
    m_hide->setProperty("kind", QStringLiteral("text"));
    m_hide->setAutoDefault(false);
    m_hide->setCursor(Qt::PointingHandCursor);
    noticeRow->addWidget(m_hide, 0, Qt::AlignTop);
    // Hidden until setNotice gives it a link, and hidden again when the notice goes.
    m_notice->hide();
    body()->addWidget(m_notice);

    m_list = new StatusView(QStringLiteral("reportLinks"), bodyWidget());
    // The loading state and the empty state get the same minimum height.
    m_list->progress()->parentWidget()->setMinimumHeight(72);
    m_list->emptyLabel()->setMinimumHeight(72);
    // The rows widget is made without a parent and handed to the status view as its content.
    m_rows = new QWidget;
    m_rows->setObjectName(QStringLiteral("linkRows"));
    m_rowsColumn = new QVBoxLayout(m_rows);
    m_rowsColumn->setContentsMargins(0, 0, 0, 0);
    m_rowsColumn->setSpacing(4);
    // The Show more button is the column's first item and, since rows are inserted before it,
    // always stays its last.
    m_more = new QPushButton(m_rows);
    m_more->setObjectName(QStringLiteral("linksMore"));
    m_more->setProperty("kind", QStringLiteral("text"));
    m_more->setAutoDefault(false);
    m_more->setCursor(Qt::PointingHandCursor);
    m_more->hide();
    m_rowsColumn->addWidget(m_more, 0, Qt::AlignHCenter);
    m_list->addContent(m_rows);
    body()->addWidget(m_list);
    body()->addStretch(1);

    m_close = addAction(translated("common.close"), ActionKind::text, QStringLiteral("linksClose"));
    m_create = addAction(translated("links.create"), ActionKind::filled, QStringLiteral("linksCreate"));
    // Links belong to the server's record of the client; one the server does not know yet has none.
    m_create->setEnabled(m_employer.id.has_value());

    // Hide drops the notice, and with it the password in the labels.
    connect(m_hide, &QPushButton::clicked, this, [this] { setNotice(std::nullopt); });
    connect(m_more, &QPushButton::clicked, this, [this] { showMoreRows(); });
    connect(m_close, &QPushButton::clicked, this, [this] { finish(); });
    connect(m_create, &QPushButton::clicked, this, [this] { detach(createLink()); });

    followThemeAndLanguage(this, [this] { restyle(); });
    restyle();
    // Shows the list state m_state starts with; the first load waits for showEvent.
    showListState();
}

ReportLinksDialog::~ReportLinksDialog() = default;

QCoro::Task<> ReportLinksDialog::open(AppScope& scope, Employer employer)
{
    Shell* shell = Shell::current();
    if (!shell)
        co_return;
    auto shown = shell->showDialog(new ReportLinksDialog(scope, std::move(employer)));
    co_await shown;
}

// Menlo when it is installed, otherwise the system's fixed-width font, at the given pixel size.
QFont ReportLinksDialog::monospaceFont(int pixelSize)
{
    const QString menlo = QStringLiteral("Menlo");
    QFont font = QFontDatabase::hasFamily(menlo) ? QFont(menlo) : QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixelSize);
    return font;
}

// Fills the dialog from a given state. m_started stops showEvent from starting a load, and the
// pending loads are cancelled, so the state shown is the one given.
void ReportLinksDialog::preview(ReportLinksState state)
{
    m_started = true;
    m_loads.cancel();
    m_state.loading = state.loading;
    setLinks(std::move(state.links));
    setNotice(std::move(state.notice));
}

void ReportLinksDialog::showEvent(QShowEvent* event)
{
    DialogCard::showEvent(event);
    // Only the first show loads; later shows keep what the dialog already has.
    if (!m_started) {
        m_started = true;
        detach(load());
    }
}

void ReportLinksDialog::hideEvent(QHideEvent* event)
{
    DialogCard::hideEvent(event);
    // Closing the dialog hides it before it goes; the password goes at once. A window the user minimised
    // hides it only for the window system, and the password stays until the user is back.
    if (!event->spontaneous())
        setNotice(std::nullopt);
}

// Asked after a wait, when the dialog may be gone: it is read only through the guard, never through `this`.
bool ReportLinksDialog::stillShown(const WorkGuard& guard)
{
    const ReportLinksDialog* dialog = guard.get<ReportLinksDialog>();
    return dialog && dialog->isVisible();
}

// A failure is shown as a snack only while the dialog is still alive and visible.
void ReportLinksDialog::reportFailure(const WorkGuard& guard, std::exception_ptr error) const
{
    if (!stillShown(guard))
        return;
    showSnack(errorText(error));
}

QCoro::Task<> ReportLinksDialog::load()
{
    // The guard comes from m_loads, so preview() can cancel this load.
    const WorkGuard guard = m_loads.begin();
    // A client without a server id has no links: loading ends and the list shows its empty text.
    if (!m_employer.id) {
        m_state.loading = false;
        showListState();
        co_return;
    }
    // The id is copied before the wait, which the dialog may not outlive.
    const std::int64_t employerId = *m_employer.id;
    ReportsApi& api = m_scope.reportsApi();
    // The server returns all links, not only this client's; the loop below keeps those with the
    // client's employer id.
    auto pending = serverCall(api.getReportLinks());
    CallResult<std::vector<ReportLink>> answer = co_await std::move(pending);
    if (!guard)
        co_return;
    m_state.loading = false;
    // On failure the links shown before stay, or the empty text if there were none, and the error
    // is reported.
    if (!answer) {
        showListState();
        reportFailure(guard, answer.failure());
        co_return;
    }
    std::vector<ReportLink> mine;
    // Moves the matching links out of the answer, which is not used after this.
    for (ReportLink& link : *answer) {
        if (link.employerId == employerId)
            mine.push_back(std::move(link));
    }
    setLinks(std::move(mine));
}

QCoro::Task<> ReportLinksDialog::createLink()
{
    // A second press while the server makes the first link would make another and hide the first one's
    // password for good.
    if (!m_employer.id || m_creating)
        co_return;
    // While the call runs, the button is disabled and m_creating is set; both are reset when the
    // answer arrives, whether it succeeded or failed.
    const WorkGuard guard(this);
    m_creating = true;
    setControlEnabled(m_create, false);
    ReportsApi& api = m_scope.reportsApi();
    // The call turns the server's new link into a notice holding its address path and its
    // password.
    auto creating = serverCall([&]() -> QCoro::Task<ReportLinkNotice> {
        auto pending = api.createReportLink(*m_employer.id);
        NewReportLink made = co_await std::move(pending);
        co_return ReportLinkNotice{std::move(made.urlPath), std::move(made.password)};
    });
    CallResult<ReportLinkNotice> made = co_await std::move(creating);
    if (!guard)
        co_return;
    m_creating = false;
    setControlEnabled(m_create, true);
    if (!made) {
        reportFailure(guard, made.failure());
        co_return;
    }
    // The notice appears first; then the list reloads so it includes the new link.
    setNotice(std::move(*made));
    auto reloading = load();
    co_await std::move(reloading);
}

// Asks first; a No, or a dialog gone during the question, ends the task without a call.
QCoro::Task<> ReportLinksDialog::regeneratePassword(std::int64_t id)
{
    const WorkGuard guard(this);
    auto asking = ConfirmDialog::ask(t(QStringLiteral("links.regenConfirm")), t(QStringLiteral("common.yes")));
    const bool yes = co_await std::move(asking);
    if (!yes || !guard)
        co_return;
    ReportsApi& api = m_scope.reportsApi();
    auto regenerating = serverCall(api.regenerateReportLinkPassword(id));
    CallResult<QString> password = co_await std::move(regenerating);
    if (!guard)
        co_return;
    if (password) {
        // The token comes from the list as it is now: a link a reload has taken away has no address to show.
        const auto link =
            std::find_if(m_state.links.begin(), m_state.links.end(), [id](const ReportLink& l) { return l.id == id; });
        // A success for a link no longer in the list becomes a failure with the error.linkGone
        // key, so it is reported the same way as a failed call.
        if (link == m_state.links.end()) {
            password.fail(std::make_exception_ptr(UserError(
                QStringLiteral("error.linkGone"), "report link " + std::to_string(id) + " is no longer in the list")));
        } else {
            // The path is /report/ plus the token, the same form as the addresses in the rows.
            setNotice(ReportLinkNotice{QStringLiteral("/report/") + link->token, *password});
        }
    }
    if (password.failed())
        reportFailure(guard, password.failure());
}

// Asks, deletes on the server, then reloads so the deleted link leaves the list; a failure leaves
// the list as it is and is reported.
QCoro::Task<> ReportLinksDialog::deleteLink(std::int64_t id)
{
    const WorkGuard guard(this);
    auto asking = ConfirmDialog::ask(t(QStringLiteral("links.deleteConfirm")), t(QStringLiteral("common.delete")));
    const bool yes = co_await std::move(asking);
    if (!yes || !guard)
        co_return;
    ReportsApi& api = m_scope.reportsApi();
    auto pending = serverCall(api.deleteReportLink(id));
    const CallResult<void> deleted = co_await std::move(pending);
    if (!guard)
        co_return;
    if (!deleted) {
        reportFailure(guard, deleted.failure());
        co_return;
    }
    auto reloading = load();
    co_await std::move(reloading);
}

// The URL line joins the web app address and the notice's path. Without a notice both labels are
// emptied, so the password does not stay in them. restyle() calls this again to translate the
// password label.
void ReportLinksDialog::setNotice(std::optional<ReportLinkNotice> notice)
{
    m_state.notice = std::move(notice);
    if (m_state.notice) {
        m_noticeUrl->setText(QStringLiteral("URL: ") + m_webAppUrl + m_state.notice->urlPath);
        m_noticePassword->setText(t(QStringLiteral("login.password")) + QStringLiteral(": ") +
                                  m_state.notice->password);
    } else {
        m_noticeUrl->clear();
        m_noticePassword->clear();
    }
    m_notice->setVisible(m_state.notice.has_value());
    updateGeometry();
}

// New links always start again from the first page of rows.
void ReportLinksDialog::setLinks(std::vector<ReportLink> links)
{
    m_state.links = std::move(links);
    rebuildRows();
    showListState();
}

void ReportLinksDialog::showListState()
{
    // Loading takes precedence; otherwise no links shows the empty text and any links show the
    // rows.
    if (m_state.loading)
        m_list->showLoading();
    else if (m_state.links.empty())
        m_list->showEmpty(t(QStringLiteral("links.empty")));
    else
        m_list->showContent(m_rows);
    updateGeometry();
}

void ReportLinksDialog::rebuildRows()
{
    // Only direct children named linkRow are taken, so the Show more button stays.
    // setParent(nullptr) takes each row out of m_rows at once, before its deferred deletion.
    for (QWidget* row : m_rows->findChildren<QWidget*>(QStringLiteral("linkRow"), Qt::FindDirectChildrenOnly)) {
        m_rowsColumn->removeWidget(row);
        row->hide();
        row->setParent(nullptr);
        // A click it is still delivering may finish first.
        row->deleteLater();
    }
    // m_shown counts the rows built so far; starting from zero, showMoreRows builds the first
    // page.
    m_shown = 0;
    showMoreRows();
}

void ReportLinksDialog::showMoreRows()
{
    // The last "show more" hands the keys, as it goes, to the first row it brought, not to whatever follows it.
    const bool moreHadKeys = window()->focusWidget() == m_more;
    QWidget* firstAdded = nullptr;
    // Adds up to kRowsStep rows, fewer on the last page: with twice kRowsStep plus 3 links, the
    // third call adds the last 3 and the button is hidden.
    const std::size_t end = std::min(m_state.links.size(), m_shown + kRowsStep);
    for (; m_shown < end; ++m_shown) {
        const ReportLink& link = m_state.links[m_shown];
        // The row's address is the web app address, then /report/, then the link's token.
        auto* row = new LinkRow(m_webAppUrl + QStringLiteral("/report/") + link.token, link.createdAt, m_rows);
        const std::optional<std::int64_t> id = link.id;
        // Without its id the server cannot be told which link is meant.
        row->regenerate->setEnabled(id.has_value());
        row->remove->setEnabled(id.has_value());
        if (id) {
            const std::int64_t linkId = *id;
            connect(row->regenerate, &QAbstractButton::clicked, this,
                    [this, linkId] { detach(regeneratePassword(linkId)); });
            connect(row->remove, &QAbstractButton::clicked, this, [this, linkId] { detach(deleteLink(linkId)); });
        }
        // Above the "Show more" button, which stays last.
        m_rowsColumn->insertWidget(m_rowsColumn->count() - 1, row);
        row->show();
        if (!firstAdded)
            firstAdded = row;
    }
    // Focus moves only when the button had it and is now hidden; while more rows remain, the
    // button keeps the focus.
    const bool more = m_shown < m_state.links.size();
    if (QWidget* first = moreHadKeys && !more ? firstTabStopIn(firstAdded) : nullptr)
        first->setFocus(Qt::OtherFocusReason);
    m_more->setVisible(more);
    updateGeometry();
}

// Every theme or language change retranslates the texts. The notice is set again so its password
// label is in the new language, and the empty text is reapplied only when it is the state being
// shown.
void ReportLinksDialog::restyle()
{
    const WbColors& c = wb();
    m_noticeTitle->setText(t(QStringLiteral("links.saveNow")));
    m_noticeTitle->setStyleSheet(colorRule(c.warning));
    m_noticeUrl->setStyleSheet(colorRule(c.text));
    m_noticePassword->setStyleSheet(colorRule(c.text));
    m_hide->setText(t(QStringLiteral("common.hide")));
    m_more->setText(t(QStringLiteral("links.more")));
    if (m_state.notice)
        setNotice(m_state.notice);
    // The plus is tinted white for the filled Create button.
    m_create->setIcon(tintedIcon(u"plus", c.white));
    m_list->emptyLabel()->setStyleSheet(colorRule(c.textMuted));
    if (!m_state.loading && m_state.links.empty())
        m_list->showEmpty(t(QStringLiteral("links.empty")));
    // Repaints the notice box, whose fill and outline are read from the theme at paint time.
    m_notice->update();
}

} // namespace wb
