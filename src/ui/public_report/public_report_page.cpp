/*
 * Drives the page a client opens from a report link. A stacked layout switches between a password
 * prompt and a scrolling report, chosen by whether PublicReportState holds a password. Handlers
 * only change m_state. rebuildBody then recreates the per-report widgets when the report changes,
 * and refresh rewrites every text, visibility and enabled flag from the state. Server work (load,
 * reject, pickDate) runs as coroutines started with detach; after each await they reach the page
 * only through a WorkGuard and stop when it yields nothing. refreshForms keeps each task card's
 * reject form in step with rejectTaskId and comment.
 */
#include "ui/public_report/public_report_page.h"

#include "data/api_exception.h"
#include "data/reports_api.h"
#include "l10n/l10n_context.h"
#include "ui/kit/web_links.h"
#include "models/clock.h"
#include "platform/app_config.h"
#include "platform/async.h"
#include "state/app_scope.h"
#include "ui/kit/auth_card.h"
#include "ui/controls/auth_error.h"
#include "ui/controls/auth_text.h"
#include "ui/controls/first_show_focus.h"
#include "ui/kit/format.h"
#include "ui/kit/date_pick_dialog.h"
#include "ui/kit/focus_body.h"
#include "ui/public_report/public_report_text.h"
#include "ui/public_report/public_report_widgets.h"
#include "ui/style/brand.h"
#include "ui/style/theme.h"
#include "ui/style/wb_paint.h"
#include "ui/controls/prefs_controls.h"
#include "ui/controls/wrap_layout.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QUrl>

#include <algorithm>

namespace wb {

using public_report::Panel;
using public_report::ProjectHeading;
using public_report::PublicTaskCard;
using public_report::TotalBox;

namespace {

QString readerLanguage()
{
    return L10nContext::instance().language();
}

// The local calendar day of Clock::now(). It is the default end of the period and the start of its
// month.
QDate today()
{
    return Clock::now().toDateTime().toLocalTime().date();
}

// The client card: the name and period at the left, the rate at the right, the rate under them once the two
// do not fit side by side.
class ClientCard : public Panel
{
public:
    // The left block takes all spare width (stretch 1); the right widget keeps its size hint,
    // pinned to the top right.
    ClientCard(QWidget* left, QWidget* right, QWidget* parent) : Panel(14, parent), m_left(left), m_right(right)
    {
        setObjectName(QStringLiteral("publicClientCard"));
        m_row = new QBoxLayout(QBoxLayout::LeftToRight, this);
        m_row->setContentsMargins(20, 24, 20, 20);
        m_row->setSpacing(12);
        m_row->addWidget(left, 1);
        m_row->addWidget(right, 0, Qt::AlignRight | Qt::AlignTop);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        Panel::resizeEvent(event);
        // 40 is the 20 + 20 of left and right margins set in the constructor. At width 400, room
        // is 400 - 40 - 12 = 348. Hints of 260 + 120 = 380 exceed that, so the card stacks.
        const int room = event->size().width() - 40 - m_row->spacing();
        const bool narrow = m_left->sizeHint().width() + m_right->sizeHint().width() > room;
        const auto direction = narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
        // Direction and alignment change only on a switch, so a resize that keeps the same fit
        // leaves the layout untouched.
        if (m_row->direction() != direction) {
            m_row->setDirection(direction);
            // Stacked, the rate lines up at the left under the name instead of hanging at the
            // right edge.
            m_row->setAlignment(m_right, narrow ? Qt::AlignLeft | Qt::AlignTop : Qt::AlignRight | Qt::AlignTop);
        }
    }

private:
    QWidget* m_left;
    QWidget* m_right;
    QBoxLayout* m_row;
};

// A null kind leaves the "kind" property unset, giving a plain button.
QPushButton* button(const char* name, const char* kind, QWidget* parent)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    if (kind)
        b->setProperty("kind", QString::fromLatin1(kind));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

QString PublicReportMessage::text() const
{
    // isNull, not isEmpty, decides. A title that is empty but not null is still passed as the
    // "title" argument. The messages built with {} carry a null title and use the key alone.
    return title.isNull() ? t(key) : t(key, {{QStringLiteral("title"), title}});
}

PublicReportPage::PublicReportPage(AppScope& scope, QString token, QWidget* parent)
    : QWidget(parent), m_scope(scope), m_token(std::move(token))
{
    setObjectName(QStringLiteral("publicReportPage"));
    // The default period runs from the first of the current month through today; on the 14th it
    // covers the 1st to the 14th.
    const QDate now = today();
    m_state.from = QDate(now.year(), now.month(), 1);
    m_state.to = now;

    // The password prompt.
    auto* intro = new AuthText(translated("public.enterPassword"));
    auto* passwordBlock = new QWidget;
    auto* passwordColumn = new QVBoxLayout(passwordBlock);
    passwordColumn->setContentsMargins(0, 8, 0, 0);
    passwordColumn->setSpacing(6);
    m_password = new QLineEdit;
    // The first show focuses the password field only while no password is held; with a report
    // already open nothing is focused.
    focusOnFirstShow(this, [this]() -> QWidget* { return m_state.password ? nullptr : m_password; });
    m_password->setObjectName(QStringLiteral("publicPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_passwordLabel = new QLabel;
    m_passwordLabel->setBuddy(m_password);
    passwordColumn->addWidget(m_passwordLabel);
    passwordColumn->addWidget(m_password);
    m_promptError = new AuthError(QString());
    m_promptError->setObjectName(QStringLiteral("publicPromptError"));
    m_promptError->hide();
    auto* gap = new QWidget;
    gap->setFixedHeight(16);
    m_open = button("publicOpen", "filled", nullptr);
    m_prompt =
        new AuthCard(scope.prefs(), translated("public.title"), {intro, passwordBlock, m_promptError, gap, m_open});
    m_prompt->setObjectName(QStringLiteral("publicPrompt"));

    // buildReportView returns the QScrollArea it creates, so the cast holds.
    m_reportView = static_cast<QScrollArea*>(buildReportView());

    // The prompt is added before the report view. refresh switches by widget, not by index.
    m_stack = new QStackedLayout(this);
    m_stack->addWidget(m_prompt);
    m_stack->addWidget(m_reportView);

    connect(m_open, &QPushButton::clicked, this, [this] { submitPassword(); });
    connect(m_password, &QLineEdit::returnPressed, this, [this] { submitPassword(); });
    // Show reloads the chosen period with the stored password and is ignored while a load is
    // running or on the prompt.
    connect(m_show, &QPushButton::clicked, this, [this] {
        if (m_state.password && !m_state.loading)
            detach(load(*m_state.password));
    });
    connect(m_logout, &QPushButton::clicked, this, [this] { logout(); });
    connect(m_fromButton, &QPushButton::clicked, this, [this] { detach(pickDate(false)); });
    connect(m_toButton, &QPushButton::clicked, this, [this] { detach(pickDate(true)); });
    connect(m_madeIn, &QPushButton::clicked, this, [this] { openProductSite(); });
    // Colours are set by restyle and translated texts by refresh, so a change of theme or language
    // reruns both.
    followThemeAndLanguage(this, [this] {
        restyle();
        refresh();
    });
    // The first pass fills every label and picks the prompt page before the widget is ever shown.
    restyle();
    refresh();
}

PublicReportPage::~PublicReportPage() = default;

QWidget* PublicReportPage::buildReportView()
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("publicReportView"));
    // Tab goes from control to control; the frame that scrolls them is no stop of its own (a nameless one).
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("publicReportContent"));
    auto* centre = new QHBoxLayout(content);
    centre->setContentsMargins(24, 20, 24, 32);
    auto* columnWidget = new QWidget(content);
    columnWidget->setMaximumWidth(kMaxWidth);
    // The column is capped at kMaxWidth. On a wider page the two zero-stretch spacers share the
    // leftover room, which centres the column.
    centre->addStretch(0);
    centre->addWidget(columnWidget, 1);
    centre->addStretch(0);
    m_column = new QVBoxLayout(columnWidget);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    // 1. The header.
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new BrandLogo(30, 22, columnWidget), 0, Qt::AlignVCenter);
    // On a narrow page the link and the switcher go onto lines of their own instead of widening the page.
    auto* right = new QWidget(columnWidget);
    auto* rightWrap = new WrapLayout(12, 8, Qt::AlignRight, right);
    m_madeIn = button("publicMadeIn", "text", right);
    rightWrap->addWidget(m_madeIn);
    m_prefs = new PrefsControls(m_scope.prefs(), true, right);
    rightWrap->addWidget(m_prefs);
    header->addWidget(right, 1, Qt::AlignVCenter);
    m_column->addLayout(header);

    // 2. The client card.
    auto* left = new QWidget;
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(4);
    m_clientName = new QLabel(left);
    m_clientName->setObjectName(QStringLiteral("publicClientName"));
    m_clientName->setWordWrap(true);
    m_clientName->setTextFormat(Qt::PlainText);
    m_period = new QLabel(left);
    m_period->setObjectName(QStringLiteral("publicPeriod"));
    leftColumn->addWidget(m_clientName);
    leftColumn->addWidget(m_period);
    m_rate = new QLabel;
    m_rate->setObjectName(QStringLiteral("publicRate"));
    m_rate->setTextFormat(Qt::PlainText);
    // ClientCard lays out the name block and the rate label itself, so both end up inside the
    // card.
    m_clientCard = new ClientCard(left, m_rate, columnWidget);
    m_column->addSpacing(16);
    m_column->addWidget(m_clientCard);

    // 3. The period controls.
    auto* controls = new QWidget(columnWidget);
    auto* wrap = new WrapLayout(8, 8, Qt::AlignLeft, controls);
    m_fromButton = button("publicFrom", nullptr, controls);
    m_toButton = button("publicTo", nullptr, controls);
    m_show = button("publicShow", "filled", controls);
    m_logout = button("publicLogout", "text", controls);
    wrap->addWidget(m_fromButton);
    wrap->addWidget(m_toButton);
    wrap->addWidget(m_show);
    wrap->addWidget(m_logout);
    m_column->addSpacing(12);
    m_column->addWidget(controls);

    // 4. and 5. The messages.
    m_reportError = new AuthError(QString(), columnWidget);
    m_reportError->setObjectName(QStringLiteral("publicReportError"));
    m_reportError->hide();
    m_column->addWidget(m_reportError);
    m_notice = new QLabel(columnWidget);
    m_notice->setObjectName(QStringLiteral("publicNotice"));
    m_notice->setWordWrap(true);
    m_notice->setTextFormat(Qt::PlainText);
    m_notice->hide();
    m_column->addWidget(m_notice);
    // The closing stretch keeps everything at the top. rebuildBody inserts the report body just
    // above it.
    m_column->addStretch(1);

    scroll->setWidget(content);
    return scroll;
}

void PublicReportPage::preview(PublicReportState state, const QString& typedPassword)
{
    // Work begun through m_loads is cancelled before the state is replaced, so that no load
    // started earlier can write over the previewed state afterwards.
    m_loads.cancel();
    m_state = std::move(state);
    // typedPassword only fills the field. Whether the prompt or the report shows still follows
    // state.password.
    m_password->setText(typedPassword);
    rebuildBody();
    refresh();
}

PublicTaskCard* PublicReportPage::cardOf(std::int64_t taskId) const
{
    // A linear scan over the current cards. It returns null when no card has that id, for example
    // after a rebuild dropped the task; a card without an id never matches.
    for (PublicTaskCard* card : m_cards) {
        if (card->taskId() == taskId)
            return card;
    }
    return nullptr;
}

void PublicReportPage::submitPassword()
{
    // The password is taken exactly as typed; an empty field asks nothing.
    const QString password = m_password->text();
    // A second press while a load is running is ignored, so only one check runs at a time.
    if (password.isEmpty() || m_state.loading)
        return;
    detach(load(password));
}

QCoro::Task<> PublicReportPage::load(QString password)
{
    // The guard comes from m_loads rather than from the page alone; logout and preview cancel
    // through m_loads.
    const WorkGuard guard = m_loads.begin();
    m_state.loading = true;
    m_state.error.reset();
    // Shows the checking state and disables the buttons before the await.
    refresh();

    // The period is copied before the await. shownPeriod then records the dates actually asked
    // for, even if the reader picks other dates while the request runs.
    const QDate from = m_state.from;
    const QDate to = m_state.to;
    std::optional<PublicReport> answer;
    std::optional<int> status;
    try {
        auto loading = m_scope.reportsApi().publicReport(m_token, password, from, to);
        answer = co_await std::move(loading);
    } catch (const ApiException& e) {
        // The HTTP status of the failed call chooses the message: for example 401 leads to
        // public.badPassword.
        status = e.status;
    } catch (...) {
        // An answer that does not read (an HTML page, no body, broken UTF-8 or JSON, a list) is a failed load
        // like a server error: the prompt must not just stay as if nothing had happened.
        status = 500;
    }
    // From here on the page is reached only through self; if the guard yields nothing the
    // coroutine ends without touching members.
    auto* self = guard.get<PublicReportPage>();
    if (!self)
        co_return;
    self->m_state.loading = false;
    if (answer) {
        self->m_state.report = std::make_shared<const PublicReport>(std::move(*answer));
        self->m_state.shownPeriod = std::pair(from, to);
        // The password is stored only after a successful answer, so a wrong first password keeps
        // the prompt shown. The stored password is what makes refresh switch to the report.
        self->m_state.password = password;
        self->rebuildBody();
    } else if (status) {
        // 401 drops the password, the report and the period, sending the reader back to the
        // prompt. Other failures keep the current report on screen and only show the error.
        if (*status == 401) {
            self->m_state.password.reset();
            self->m_state.report.reset();
            self->m_state.shownPeriod.reset();
            self->rebuildBody();
        }
        // loadErrorKey maps the status to a key, such as 410 to public.expired. The message is
        // stored by key so it follows a later language change.
        self->m_state.error = PublicReportMessage{public_report::loadErrorKey(*status), {}};
    }
    self->refresh();
}

QCoro::Task<> PublicReportPage::reject(std::int64_t taskId)
{
    // A comment of only spaces counts as empty. Nothing is sent without a comment, without an open
    // report, or while another reject is running.
    const QString comment = m_state.comment.trimmed();
    if (comment.isEmpty() || !m_state.password || m_state.rejecting)
        co_return;
    // The title is read before the await because the card may be rebuilt or gone afterwards; it
    // fills the "title" of the notice.
    QString title;
    if (PublicTaskCard* card = cardOf(taskId))
        title = card->task().title;
    // The password is copied, so a logout during the request does not change what was sent.
    const QString password = *m_state.password;

    const WorkGuard guard(this);
    m_state.rejecting = true;
    m_state.error.reset();
    refresh();
    bool done = false;
    std::optional<int> status;
    try {
        auto rejecting = m_scope.reportsApi().rejectPublicTask(m_token, password, taskId, comment);
        co_await std::move(rejecting);
        done = true;
    } catch (const ApiException& e) {
        status = e.status;
    } catch (...) {
    }
    auto* self = guard.get<PublicReportPage>();
    if (!self)
        co_return;
    self->m_state.rejecting = false;
    if (done) {
        self->m_state.notice = PublicReportMessage{QStringLiteral("public.rejected"), title};
        // Clearing rejectTaskId and comment closes the form on its card through refreshForms.
        self->m_state.rejectTaskId.reset();
        self->m_state.comment.clear();
        self->refreshForms();
        self->refresh();
        // The task has left the report on the server; the reload shows that.
        if (self->m_state.password) {
            // The reload runs through self and awaits load, which takes its own guard from
            // m_loads.
            auto reloading = self->load(*self->m_state.password);
            co_await std::move(reloading);
        }
        co_return;
    }
    if (status)
        self->m_state.error = PublicReportMessage{public_report::rejectErrorKey(*status), {}};
    self->refresh();
}

QCoro::Task<> PublicReportPage::pickDate(bool end)
{
    const WorkGuard guard(this);
    // Days can be picked from 2020-01-01 through 366 days after the current local date.
    const QDate first(2020, 1, 1);
    const QDate last = Clock::now().toDateTime().toLocalTime().addDays(366).date();
    // The title ignores the day it is given and names the end being picked, so it follows a
    // language change.
    DatePickDialog::TitleOf title = [end](QDate) {
        return t(end ? QStringLiteral("reports.to") : QStringLiteral("reports.from"));
    };
    // The dialog starts at the end being changed; DatePickDialog clamps it into first..last.
    auto picking = DatePickDialog::pick(std::move(title), end ? m_state.to : m_state.from, first, last);
    const std::optional<QDate> picked = co_await std::move(picking);
    auto* self = guard.get<PublicReportPage>();
    if (!self || !picked)
        co_return;
    (end ? self->m_state.to : self->m_state.from) = *picked;
    self->refresh();
}

void PublicReportPage::openRejectForm(std::int64_t taskId)
{
    // rejectTaskId holds one id, so opening a form on one task closes any form open on another. A
    // fresh form starts with an empty comment and clears an old notice.
    m_state.rejectTaskId = taskId;
    m_state.comment.clear();
    m_state.notice.reset();
    refreshForms();
    refresh();
    // refreshForms has already created the form on the card, so focus can go to its comment field.
    if (PublicTaskCard* card = cardOf(taskId)) {
        if (card->rejectForm())
            card->rejectForm()->focusComment();
    }
}

void PublicReportPage::closeRejectForm()
{
    m_state.rejectTaskId.reset();
    m_state.comment.clear();
    refreshForms();
    refresh();
}

void PublicReportPage::logout()
{
    // Any load in flight is cancelled so its answer cannot reopen the report after the reader left
    // it.
    m_loads.cancel();
    m_state.loading = false;
    m_state.password.reset();
    m_state.report.reset();
    m_state.shownPeriod.reset();
    m_password->clear();
    rebuildBody();
    refresh();
    // Focus returns to the cleared password field for the next attempt.
    m_password->setFocus(Qt::OtherFocusReason);
}

void PublicReportPage::openProductSite()
{
    openWebAddress(AppConfig::productSiteUrl());
}

void PublicReportPage::rebuildBody()
{
    // The scroll position is saved and restored at the end, so a reload after a reject or a new
    // period keeps the reader's place.
    const int scrolled = m_reportView->verticalScrollBar()->value();
    if (m_body) {
        // Hidden at once, deleted later by the event loop. The pointer is dropped immediately so
        // nothing below reaches the old widgets.
        m_body->hide();
        m_body->deleteLater();
        m_body = nullptr;
    }
    // The lists pointed into the old body. They are emptied before any early return, so with no
    // report they hold no stale pointers.
    m_totals.clear();
    m_noWork = nullptr;
    m_headings.clear();
    m_cards.clear();
    const std::shared_ptr<const PublicReport> report = m_state.report;
    if (!report)
        return;

    m_body = new QWidget(m_column->parentWidget());
    m_body->setObjectName(QStringLiteral("publicReportBody"));
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 16, 0, 0);
    column->setSpacing(0);

    auto* totals = new QHBoxLayout;
    totals->setSpacing(10);
    // Always three boxes: time, amount due and task count. refresh fills them only when exactly
    // three exist.
    for (int i = 0; i < 3; ++i) {
        auto* box = new TotalBox(m_body);
        box->setObjectName(QStringLiteral("publicTotal%1").arg(i));
        totals->addWidget(box, 1);
        m_totals << box;
    }
    column->addLayout(totals);

    // With no tasks the "no work" label is shown, yet the project headings are still listed, with
    // no cards under them.
    const bool anyTask = !report->tasks.empty();
    if (!anyTask) {
        m_noWork = new QLabel(m_body);
        m_noWork->setObjectName(QStringLiteral("publicNoWork"));
        m_noWork->setAlignment(Qt::AlignCenter);
        m_noWork->setWordWrap(true);
        column->addSpacing(24);
        column->addWidget(m_noWork);
        column->addSpacing(24);
    }
    for (const PublicReportProject& project : report->projects) {
        auto* heading = new ProjectHeading(project, m_body);
        column->addSpacing(18);
        column->addWidget(heading);
        m_headings << heading;
        if (!anyTask)
            continue;
        // Every task is tested against every heading. A task is listed under each heading whose
        // holds() accepts it, and one held by none is not shown.
        for (const PublicReportTask& task : report->tasks) {
            if (!heading->holds(task))
                continue;
            auto* card = new PublicTaskCard(task, m_body);
            column->addSpacing(8);
            column->addWidget(card);
            m_cards << card;
            const std::optional<std::int64_t> id = card->taskId();
            // m_expanded outlives rebuilds, so a task opened before a reload stays opened when its
            // new card appears.
            if (id && m_expanded.contains(*id))
                card->setExpanded(true);
            connect(card, &PublicTaskCard::expandedChanged, this, [this, card](bool expanded) {
                const std::optional<std::int64_t> id = card->taskId();
                if (!id)
                    return;
                // removeAll before the append keeps each id in the list at most once.
                m_expanded.removeAll(*id);
                if (expanded)
                    m_expanded << *id;
            });
            connect(card, &PublicTaskCard::rejectOpened, this, [this, card] {
                if (const std::optional<std::int64_t> id = card->taskId())
                    openRejectForm(*id);
            });
        }
    }
    // Above the closing stretch.
    m_column->insertWidget(m_column->count() - 1, m_body);
    // Reopens the reject form on the new card of the task in rejectTaskId, with the comment typed
    // so far.
    refreshForms();
    m_body->show();
    m_reportView->verticalScrollBar()->setValue(scrolled);
}

void PublicReportPage::refreshForms()
{
    for (PublicTaskCard* card : m_cards) {
        // A card without an id never gets a form, even while rejectTaskId is empty.
        const bool open = card->taskId() && m_state.rejectTaskId == card->taskId();
        const bool wasOpen = card->rejectForm() != nullptr;
        card->setFormOpen(open, m_state.comment);
        card->setBusy(m_state.rejecting);
        // Connections are made only on the step from closed to open. Calling refreshForms again on
        // an open form does not connect its signals twice.
        if (open && !wasOpen) {
            card->setExpanded(true);
            public_report::RejectForm* form = card->rejectForm();
            connect(form, &public_report::RejectForm::commentChanged, this,
                    [this](const QString& text) { m_state.comment = text; });
            connect(form, &public_report::RejectForm::cancelled, this, [this] { closeRejectForm(); });
            // The id is copied into the lambda, so a submit later refers to that task, not to
            // whatever card pointer remains.
            const std::int64_t id = *card->taskId();
            connect(form, &public_report::RejectForm::submitted, this, [this, id] { detach(reject(id)); });
        }
    }
}

void PublicReportPage::restyle()
{
    const WbColors& c = wb();
    // HexArgb keeps the alpha of the text colour; success background uses it too.
    m_clientName->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-size: 22px; font-weight: 700; }").arg(c.text.name(QColor::HexArgb)));
    m_period->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 14px; }").arg(c.textMuted.name()));
    m_rate->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 14px; }").arg(c.text.name()));
    m_notice->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background-color: %2; border-radius: 10px; padding: 12px; "
                       "margin-top: 12px; font-size: 14px; }")
            .arg(c.success.name(), c.successBg.name(QColor::HexArgb)));
    m_reportView->setStyleSheet(
        QStringLiteral("#publicReportView, #publicReportContent { background: %1; }").arg(c.bg.name()));
}

void PublicReportPage::refresh()
{
    const PublicReportState& s = m_state;
    m_passwordLabel->setText(t(QStringLiteral("login.password")));
    m_open->setText(s.loading ? t(QStringLiteral("public.checking")) : t(QStringLiteral("public.open")));
    setControlEnabled(m_open, !s.loading);
    // The prompt shows exactly while no password is held; every path that opens or closes the
    // report goes through this.
    const bool onPrompt = !s.password;
    QWidget* const wanted = onPrompt ? static_cast<QWidget*>(m_prompt) : m_reportView;
    if (m_stack->currentWidget() != wanted)
        m_stack->setCurrentWidget(wanted);

    // The same error goes into both boxes, so it shows on whichever page the stack displays.
    // WbText re-reads the message when the language changes.
    for (AuthError* box : {m_promptError, m_reportError}) {
        if (s.error) {
            const PublicReportMessage message = *s.error;
            box->setText(WbText([message] { return message.text(); }));
        }
        box->setVisible(s.error.has_value());
    }
    m_notice->setText(s.notice ? s.notice->text() : QString());
    m_notice->setVisible(s.notice.has_value());

    m_madeIn->setText(t(QStringLiteral("public.madeIn")) + QStringLiteral(" Workbloom"));
    m_fromButton->setText(t(QStringLiteral("reports.from")) + QStringLiteral(": ") + dayText(s.from, readerLanguage()));
    m_toButton->setText(t(QStringLiteral("reports.to")) + QStringLiteral(": ") + dayText(s.to, readerLanguage()));
    m_show->setText(s.loading ? QStringLiteral("…") : t(QStringLiteral("public.show")));
    setControlEnabled(m_show, !s.loading);
    m_logout->setText(t(QStringLiteral("public.logout")));

    // An empty report stands in before the first load, so the labels get their defaults: the
    // "public.report" name, "—" for the rate and zero totals.
    static const PublicReport kNone;
    const PublicReport& report = s.report ? *s.report : kNone;
    const std::optional<ReportEmployer>& employer = report.employer;
    const bool hasEmployer = employer.has_value();
    const QString name = hasEmployer ? employer->name : QString();
    m_clientName->setText(name.isEmpty() ? t(QStringLiteral("public.report")) : name);
    // The top edge takes the employer's colour when colorOf accepts it, otherwise the theme
    // accent.
    m_clientCard->setEdge(Panel::Edge::top, hasEmployer ? public_report::colorOf(employer->color) : std::nullopt,
                          &WbColors::accent);
    // The label shows the period of the last successful load, not from..to. Dates picked but not
    // yet loaded do not change it.
    if (s.shownPeriod) {
        m_period->setText(t(QStringLiteral("public.period"),
                            {{QStringLiteral("from"), dayText(s.shownPeriod->first, readerLanguage())},
                             {QStringLiteral("to"), dayText(s.shownPeriod->second, readerLanguage())}}));
    }
    m_period->setVisible(s.shownPeriod.has_value());
    m_rate->setText(t(QStringLiteral("public.rate")) + QStringLiteral(": ") +
                    (hasEmployer
                         ? t(QStringLiteral("reports.perHour"),
                             {{QStringLiteral("rate"), money(employer->hourlyRate.value_or(0), readerLanguage())}})
                         : QStringLiteral("—")));

    // The totals exist only once a body was built; before that this is skipped.
    if (m_totals.size() == 3) {
        const auto count = static_cast<qsizetype>(report.tasks.size());
        m_totals[0]->setTexts(t(QStringLiteral("reports.totalTime")),
                              L10nContext::instance().l10n().duration(report.totalSeconds.value_or(0)));
        m_totals[1]->setTexts(t(QStringLiteral("reports.totalDue")),
                              money(report.totalEarnings.value_or(0), readerLanguage()));
        m_totals[2]->setTexts(t(QStringLiteral("public.tasks")), QString::number(count));
    }
    if (m_noWork) {
        m_noWork->setText(t(QStringLiteral("public.noWork")));
        m_noWork->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 14px; }").arg(wb().textMuted.name()));
    }
    // Every card is disabled while a reject is running, so only one can be sent at a time.
    for (PublicTaskCard* card : m_cards)
        card->setBusy(s.rejecting);
}

} // namespace wb
