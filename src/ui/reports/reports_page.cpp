/*
 * The reports screen: a period card, client and project filter chips, a show-paid checkbox, an
 * error line and a progress bar sit in a centred scrolling column, and each server answer becomes
 * a ReportBlock inserted below them. Nothing loads until the first show, which sets the period and
 * calls rebuild; once the employers query reads, initFromEmployers selects every client with a
 * server id and starts the first load. Each change of period, chip or show-paid box calls
 * startLoad, and m_loads lets only the newest load reach showAnswer. setPaid confirms, marks on
 * the server, pulls and loads again while m_busy holds off a second mark. refreshState derives
 * what shows from m_errorKey, m_loading and the block's completion.
 */
#include "ui/reports/reports_page.h"

#include "data/app_db.h"
#include "data/reports_api.h"
#include "data/sync_engine.h"
#include "l10n/l10n_context.h"
#include "models/clock.h"
#include "platform/async.h"
#include "state/app_scope.h"
#include "ui/kit/dialog_card.h"
#include "ui/kit/page_bar.h"
#include "ui/kit/status_view.h"
#include "ui/reports/date_range_dialog.h"
#include "ui/reports/report_block.h"
#include "ui/reports/report_text.h"
#include "ui/kit/shell.h"
#include "ui/style/theme.h"
#include "ui/style/wb_paint.h"
#include "ui/kit/back_button.h"
#include "ui/controls/clock_text.h"
#include "ui/controls/wb_filter_chip.h"
#include "ui/controls/wrap_layout.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace wb {

namespace {

// The column's widest width; a wider window leaves the extra space to the two stretches beside it.
constexpr int kMaxWidth = 960;

// The label beside the show-paid checkbox; a tap on it is a tap on the box.
class BoxLabel : public QLabel
{
public:
    BoxLabel(QCheckBox* box, QWidget* parent) : QLabel(parent), m_box(box) { setCursor(Qt::PointingHandCursor); }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Only a left-button release still inside the label counts, so a press dragged off the
        // label does nothing; click() emits clicked, so the show-paid handler runs as for a tap on
        // the box itself.
        if (event->button() == Qt::LeftButton && rect().contains(event->pos()))
            m_box->click();
        QLabel::mouseReleaseEvent(event);
    }

private:
    QCheckBox* m_box;
};

// The card that holds the period and the button that changes it.
class PeriodCard : public QFrame
{
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        paintHairlineCard(p, rect(), 14);
    }
};

// The paid-mark question: a title, the question, "common.cancel" and a filled action named like the title.
QCoro::Task<bool> confirmPaid(QString title, QString question)
{
    // With no shell to show the dialog in, the answer is no and nothing gets marked.
    Shell* shell = Shell::current();
    if (!shell)
        co_return false;
    auto* card = new DialogCard(title, 372);
    card->setObjectName(QStringLiteral("reportsConfirm"));
    auto* text = new QLabel(question, card->bodyWidget());
    text->setObjectName(QStringLiteral("reportsConfirmText"));
    text->setWordWrap(true);
    text->setFont(wbFont(15));
    text->setStyleSheet(QStringLiteral("color: %1;").arg(wb().text.name()));
    card->body()->addWidget(text);
    QPushButton* no =
        card->addAction(translated("common.cancel"), DialogCard::ActionKind::text, QStringLiteral("reportsConfirmNo"));
    QPushButton* yes = card->addAction(title, DialogCard::ActionKind::filled, QStringLiteral("reportsConfirmYes"));
    // finish gives the value that the co_await below receives.
    QObject::connect(no, &QPushButton::clicked, card, [card] { card->finish(false); });
    QObject::connect(yes, &QPushButton::clicked, card, [card] { card->finish(true); });
    auto shown = shell->showDialog(card);
    const QVariant answer = co_await shown;
    // Only a valid answer that reads as true confirms; an invalid QVariant counts as no.
    co_return answer.isValid() && answer.toBool();
}

} // namespace

// Builds the widgets only; the period, the chips and the first load wait for showEvent.
ReportsPage::ReportsPage(AppScope& scope, QWidget* parent) : QWidget(parent), m_scope(scope)
{
    setObjectName(QStringLiteral("reportsPage"));
    setAutoFillBackground(true);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* bar = new PageBar(QStringLiteral("reports"), translated("nav.reports"), this);
    m_back = bar->backButton();
    col->addWidget(bar);

    m_body = new StatusView(QStringLiteral("reports"), this);
    auto* scroll = new QScrollArea(m_body);
    scroll->setObjectName(QStringLiteral("reportsScroll"));
    // Tab goes from control to control; the frame that scrolls them is no stop of its own (a nameless one).
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Parentless until scroll->setWidget takes it below.
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("reportsContent"));
    auto* centring = new QHBoxLayout(m_content);
    centring->setContentsMargins(20, 16, 20, 24);
    centring->setSpacing(0);
    auto* column = new QWidget(m_content);
    column->setObjectName(QStringLiteral("reportsColumn"));
    column->setMaximumWidth(kMaxWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Zero-stretch spacers on both sides with the column at stretch 1 keep it centred once it
    // reaches kMaxWidth.
    centring->addStretch(0);
    centring->addWidget(column, 1);
    centring->addStretch(0);
    m_column = new QVBoxLayout(column);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(14);

    auto* period = new PeriodCard(column);
    period->setObjectName(QStringLiteral("reportsPeriodCard"));
    auto* periodRow = new QHBoxLayout(period);
    periodRow->setContentsMargins(18, 12, 12, 12);
    periodRow->setSpacing(12);
    m_periodText = new ClockText(wbFont(16, QFont::DemiBold), wb().text, period);
    m_periodText->setObjectName(QStringLiteral("reportsPeriodText"));
    periodRow->addWidget(m_periodText, 0, Qt::AlignVCenter);
    periodRow->addStretch(1);
    m_periodButton = new QPushButton(period);
    m_periodButton->setObjectName(QStringLiteral("reportsPeriodButton"));
    m_periodButton->setAutoDefault(false);
    m_periodButton->setCursor(Qt::PointingHandCursor);
    m_periodButton->setIconSize(QSize(16, 16));
    periodRow->addWidget(m_periodButton);
    m_column->addWidget(period);

    m_clientBox = new QWidget(column);
    m_clientBox->setObjectName(QStringLiteral("reportsClientChips"));
    m_clientWrap = new WrapLayout(8, 8, Qt::AlignLeft, m_clientBox);
    m_clientWrap->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_clientBox);

    m_projectBox = new QWidget(column);
    m_projectBox->setObjectName(QStringLiteral("reportsProjectChips"));
    m_projectWrap = new WrapLayout(8, 8, Qt::AlignLeft, m_projectBox);
    m_projectWrap->setContentsMargins(0, 0, 0, 0);
    // Shown by rebuildProjectChips only when it holds a chip.
    m_projectBox->hide();
    m_column->addWidget(m_projectBox);

    m_hint = new QLabel(column);
    m_hint->setObjectName(QStringLiteral("reportsHint"));
    m_hint->setWordWrap(true);
    m_hint->setFont(wbFont(13));
    m_column->addWidget(m_hint);

    auto* paidRow = new QHBoxLayout;
    paidRow->setSpacing(8);
    // Made before its label, which keeps a pointer to it.
    m_showPaidBox = new QCheckBox(column);
    m_showPaidBox->setObjectName(QStringLiteral("reportsShowPaid"));
    m_showPaidLabel = new BoxLabel(m_showPaidBox, column);
    m_showPaidLabel->setObjectName(QStringLiteral("reportsShowPaidLabel"));
    m_showPaidLabel->setFont(wbFont(14, QFont::DemiBold));
    paidRow->addWidget(m_showPaidBox);
    paidRow->addWidget(m_showPaidLabel);
    paidRow->addStretch(1);
    m_column->addLayout(paidRow);

    m_errorLine = new QLabel(column);
    m_errorLine->setObjectName(QStringLiteral("reportsErrorLine"));
    m_errorLine->setAlignment(Qt::AlignCenter);
    m_errorLine->setWordWrap(true);
    m_errorLine->setFont(wbFont(14, QFont::DemiBold));
    m_errorLine->hide();
    m_column->addWidget(m_errorLine);

    m_loadingBar = new QProgressBar(column);
    m_loadingBar->setObjectName(QStringLiteral("reportsLoading"));
    // A 0..0 range makes the bar an indeterminate busy indicator.
    m_loadingBar->setRange(0, 0);
    m_loadingBar->setFixedWidth(160);
    m_loadingBar->hide();
    m_column->addWidget(m_loadingBar, 0, Qt::AlignHCenter);

    // This stretch must stay last: showAnswer inserts the block at count() - 1, just above it.
    m_column->addStretch(1);
    scroll->setWidget(m_content);
    m_body->addContent(scroll);
    col->addWidget(m_body, 1);

    connect(m_periodButton, &QPushButton::clicked, this, [this] { detach(pickPeriod()); });
    // The box's own state becomes the filter, and the report loads again with or without paid
    // tasks.
    connect(m_showPaidBox, &QCheckBox::clicked, this, [this](bool checked) {
        m_showPaid = checked;
        startLoad();
    });
    // A change of clients redraws both chip rows; a change of projects only the project row and,
    // if needed, the selection.
    connect(m_scope.employers(), &LiveQueryBase::updated, this, [this] { rebuild(); });
    connect(m_scope.projects(), &LiveQueryBase::updated, this, [this] { followProjects(); });
    followThemeAndLanguage(this, [this] { retranslate(); });
    // Applies colours and texts once before the first show; later calls come from theme and
    // language changes.
    retranslate();
}

ReportsPage::~ReportsPage() = default;

reports::ReportBlock* ReportsPage::report() const
{
    // The block stays hidden while its client cards are being made, so a report still building
    // reads as null.
    return m_block && m_block->isVisibleTo(m_content) ? m_block : nullptr;
}

void ReportsPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show sets the period; later shows keep what the user picked.
    if (m_shown)
        return;
    // The period runs from the start of this month to the moment the screen first appears.
    m_shown = true;
    const QDateTime now = Clock::now().toDateTime().toLocalTime();
    // For a moment on the 17th at 14:05, the period runs from the 1st of that month at 00:00 to
    // that moment.
    m_periodStart = QDateTime(QDate(now.date().year(), now.date().month(), 1), QTime(0, 0), Qt::LocalTime);
    m_periodEnd = now;
    refreshPeriod();
    rebuild();
}

void ReportsPage::rebuild()
{
    if (!m_shown)
        return;
    LiveQuery<Employer>* employers = m_scope.employers();
    // When showListsState returns false, the page shows the employers query's state instead of the
    // content and nothing below runs; the next updated signal calls rebuild again.
    if (!m_body->showListsState({employers}))
        return;
    m_body->showContent();
    initFromEmployers();
    rebuildClientChips();
    rebuildProjectChips();
}

void ReportsPage::initFromEmployers()
{
    // Runs once, so later employer updates keep the user's selection instead of reselecting
    // everyone.
    if (m_initialised)
        return;
    m_initialised = true;
    // Every client with a server id starts selected; one without can't be named in the filter.
    for (const Employer& e : *m_scope.employers()->rows()) {
        if (e.id)
            m_selectedClients.push_back(*e.id);
    }
    LiveQuery<Project>* projects = m_scope.projects();
    // Projects that have not arrived yet start as an empty list; followProjects fills it on their
    // update.
    m_projects = projects->hasValue() ? *projects->rows() : std::vector<Project>();
    startLoad();
}

void ReportsPage::followProjects()
{
    // The chips follow projects added, renamed or removed while the screen is open; a chosen project that is
    // gone is no longer asked for.
    if (!m_initialised || !m_scope.projects()->hasValue())
        return;
    m_projects = *m_scope.projects()->rows();
    const qsizetype before = m_selectedProjects.size();
    // With {a, b} selected and b removed, the selection becomes {a}; its size drops from 2 to 1,
    // so the report loads again.
    m_selectedProjects.removeIf([this](const QString& uuid) {
        return std::none_of(m_projects.begin(), m_projects.end(), [&](const Project& p) { return p.uuid == uuid; });
    });
    rebuildProjectChips();
    // A project added or renamed only redraws the chips; only a shrunk selection reloads.
    if (m_selectedProjects.size() != before)
        startLoad();
}

std::vector<Project> ReportsPage::visibleProjects() const
{
    // No client chosen shows every project, those without a client included.
    if (m_selectedClients.empty())
        return m_projects;
    const auto employers = m_scope.employers()->rows();
    std::vector<Project> shown;
    for (const Project& p : m_projects) {
        // Under a client filter, a project with no client never shows.
        if (!p.employerUuid)
            continue;
        // The project names its client by uuid while the selection holds server ids, so the owner
        // is looked up first and its id compared.
        const auto owner = std::find_if(employers->begin(), employers->end(),
                                        [&](const Employer& e) { return e.uuid == *p.employerUuid; });
        if (owner != employers->end() && owner->id &&
            std::find(m_selectedClients.begin(), m_selectedClients.end(), *owner->id) != m_selectedClients.end())
            shown.push_back(p);
    }
    return shown;
}

void ReportsPage::rebuildClientChips()
{
    // A chip may be rebuilt from inside its own tap.
    for (WbFilterChip* chip : m_clientChips) {
        m_clientWrap->removeWidget(chip);
        chip->hide();
        chip->deleteLater();
    }
    m_clientChips.clear();
    for (const Employer& e : *m_scope.employers()->rows()) {
        auto* chip = new WbFilterChip(e.name, m_clientBox);
        chip->setObjectName(QStringLiteral("reportsClientChip"));
        // A client without a server id never shows as selected.
        chip->setSelected(e.id && std::find(m_selectedClients.begin(), m_selectedClients.end(), *e.id) !=
                                      m_selectedClients.end());
        // The employer is captured by value as it was at this build; the next rebuild captures a
        // fresh copy.
        chip->setOnTap([this, e] { toggleClient(e); });
        m_clientWrap->addWidget(chip);
        m_clientChips.append(chip);
    }
    // An empty row is hidden so it leaves no spacing gap in the column.
    m_clientBox->setVisible(!m_clientChips.isEmpty());
    chainChipsFocus();
}

void ReportsPage::rebuildProjectChips()
{
    for (WbFilterChip* chip : m_projectChips) {
        m_projectWrap->removeWidget(chip);
        chip->hide();
        chip->deleteLater();
    }
    m_projectChips.clear();
    for (const Project& p : visibleProjects()) {
        // Code "AB" and name "Site" give "AB · Site"; with no code the chip shows the name alone.
        const QString label = p.code.isEmpty() ? p.name : p.code + QStringLiteral(" · ") + p.name;
        auto* chip = new WbFilterChip(label, m_projectBox);
        chip->setObjectName(QStringLiteral("reportsProjectChip"));
        chip->setSelected(m_selectedProjects.contains(p.uuid));
        const QString uuid = p.uuid;
        chip->setOnTap([this, uuid] { toggleProject(uuid); });
        m_projectWrap->addWidget(chip);
        m_projectChips.append(chip);
    }
    m_projectBox->setVisible(!m_projectChips.isEmpty());
    chainChipsFocus();
}

void ReportsPage::chainChipsFocus()
{
    // Chips are made after the controls below them (when the clients and projects arrive): the keys go
    // through them where they are read, between the period and the show-paid box.
    QWidget* previous = m_periodButton;
    for (const QList<WbFilterChip*>* chips : {&m_clientChips, &m_projectChips}) {
        for (WbFilterChip* chip : *chips) {
            QWidget::setTabOrder(previous, chip);
            previous = chip;
        }
    }
    // With no chips at all, the period button leads straight to the box.
    QWidget::setTabOrder(previous, m_showPaidBox);
}

void ReportsPage::toggleClient(const Employer& employer)
{
    // A client the server does not know yet cannot be asked for; the tap still reloads.
    if (employer.id) {
        const auto it = std::find(m_selectedClients.begin(), m_selectedClients.end(), *employer.id);
        if (it != m_selectedClients.end()) {
            m_selectedClients.erase(it);
            // A chosen project whose chip goes away with its client is no longer asked for either.
            const std::vector<Project> visible = visibleProjects();
            m_selectedProjects.removeIf([&](const QString& uuid) {
                return std::none_of(visible.begin(), visible.end(), [&](const Project& p) { return p.uuid == uuid; });
            });
        } else {
            // Adding a client never removes a chosen project.
            m_selectedClients.push_back(*employer.id);
        }
    }
    // Both rows are rebuilt because which projects show depends on the chosen clients.
    rebuildClientChips();
    rebuildProjectChips();
    startLoad();
}

void ReportsPage::toggleProject(const QString& uuid)
{
    // removeOne reports whether the uuid was there, so a single call both removes it and tells
    // when to append it.
    if (!m_selectedProjects.removeOne(uuid))
        m_selectedProjects.append(uuid);
    rebuildProjectChips();
    startLoad();
}

void ReportsPage::startLoad()
{
    // Each call starts a fresh load; m_loads turns the loads still running into stale ones.
    detach(load());
}

QCoro::Task<> ReportsPage::load()
{
    // A guard whose load is not the newest, or whose page is gone, returns null from get.
    const WorkGuard guard = m_loads.begin();
    // A report still being made belongs to an answer this load replaces: it is never shown.
    if (m_block && !m_block->isComplete())
        dropBlock();
    m_loading = true;
    // A held error hides while the new load runs.
    m_errorKey.reset();
    refreshState();

    ReportsApi::ReportFilter filter;
    // Only the local dates go to the server; the times of the period are dropped.
    filter.from = m_periodStart.toLocalTime().date();
    filter.to = m_periodEnd.toLocalTime().date();
    filter.includePaid = m_showPaid;
    filter.employerIds = m_selectedClients;
    filter.projectUuids = m_selectedProjects;
    std::shared_ptr<const Report> answer;
    // Taken as a local so the calls after a suspension do not go through this.
    AppScope& scope = m_scope;
    try {
        auto loading = scope.reportsApi().fetchReports(std::move(filter));
        QByteArray raw = co_await loading;
        // A report of a few years is megabytes of JSON: it is read into its records on the database worker, as the
        // pull is, so the window stays responsive meanwhile.
        if (guard.get<ReportsPage>()) {
            // raw is moved into the worker's lambda; the report comes back as a shared pointer to
            // const that the page and the block hold.
            auto reading = scope.db().run([raw = std::move(raw)](AppDbTxn&) {
                return std::make_shared<const Report>(ReportsApi::readReports(raw));
            });
            answer = co_await reading;
        }
    } catch (...) {
    }
    // A newer load, or the screen's end, makes this answer stale.
    ReportsPage* self = guard.get<ReportsPage>();
    // A stale load touches nothing, not even the error line.
    if (!self)
        co_return;
    // Past the stale check, a null answer means the fetch or the read threw.
    if (!answer) {
        self->m_loading = false;
        self->m_errorKey = QStringLiteral("reports.loadError");
        self->refreshState();
        co_return;
    }
    self->showAnswer(std::move(answer));
}

void ReportsPage::showAnswer(std::shared_ptr<const Report> answer)
{
    // Kept so the page holds the report the shown block was made from.
    m_answer = std::move(answer);
    m_loading = false;
    // The previous block goes whether or not it finished building.
    dropBlock();
    m_block = new reports::ReportBlock(m_answer, m_showPaid, m_column->parentWidget());
    // Hidden until refreshState finds it complete; isLoading stays true until then.
    m_block->hide();
    // A block made while a mark runs starts with the busy state too.
    m_block->setBusy(m_busy);
    connect(m_block, &reports::ReportBlock::paidChangeAsked, this,
            [this](QList<qint64> ids, bool paid, QString confirmation) {
                // The detached mark runs apart from the signal that asked for it.
                detach(setPaid(std::move(ids), paid, std::move(confirmation)));
            });
    // The report shows once its last client card is made; the progress stays until then.
    connect(m_block, &reports::ReportBlock::completed, this, [this] { refreshState(); });
    // Below the progress indicator, above the closing stretch.
    m_column->insertWidget(m_column->count() - 1, m_block);
    refreshState();
}

void ReportsPage::dropBlock()
{
    if (!m_block)
        return;
    // Cuts the dying block's connections to this page, so a late completed or paidChangeAsked from
    // it does nothing.
    m_block->disconnect(this);
    m_block->hide();
    m_block->deleteLater();
    m_block = nullptr;
}

bool ReportsPage::isLoading() const
{
    // Loading covers both the wait for the server and the time the block spends making its cards.
    return m_loading || (m_block && !m_block->isComplete());
}

QCoro::Task<> ReportsPage::setPaid(QList<qint64> ids, bool paid, QString confirmation)
{
    // An empty list or a mark already running asks nothing.
    if (ids.isEmpty() || m_busy)
        co_return;
    const WorkGuard guard(this);
    const QString title = paid ? t(QStringLiteral("reports.mark")) : t(QStringLiteral("reports.unmark"));
    auto asking = confirmPaid(title, std::move(confirmation));
    const bool yes = co_await asking;
    // The page is read through the guard again after each suspension.
    ReportsPage* self = guard.get<ReportsPage>();
    // m_busy is checked again after the dialog: two confirmations opened before either mark began
    // leave the second one with nothing to do.
    if (!yes || !self || self->m_busy)
        co_return;
    self->m_busy = true;
    if (self->m_block)
        self->m_block->setBusy(true);

    AppScope& scope = self->m_scope;
    bool failed = false;
    try {
        auto marking = scope.reportsApi().markTasksPaid(std::vector<std::int64_t>(ids.begin(), ids.end()), paid);
        co_await marking;
        // After the mark, the local data is pulled from the server before the report loads again.
        auto pulling = scope.syncEngine().pullIncremental();
        co_await pulling;
    } catch (...) {
        failed = true;
    }
    self = guard.get<ReportsPage>();
    if (!self)
        co_return;
    // On failure the current report stays and the error line shows the paid-mark error.
    if (failed) {
        self->m_errorKey = QStringLiteral("reports.paidError");
        self->refreshState();
    } else {
        // Awaited rather than detached, so m_busy stays true until the new answer is shown or
        // fails.
        auto loading = self->load();
        co_await loading;
        self = guard.get<ReportsPage>();
        if (!self)
            co_return;
    }
    // Cleared both after a failure and after the reload.
    self->m_busy = false;
    if (self->m_block)
        self->m_block->setBusy(false);
}

QCoro::Task<> ReportsPage::pickPeriod()
{
    const WorkGuard guard(this);
    // The dialog allows days from a fixed first day up to today.
    const QDate today = Clock::now().toDateTime().toLocalTime().date();
    auto picking = reports::DateRangeDialog::pick(m_periodStart.toLocalTime().date(), m_periodEnd.toLocalTime().date(),
                                                  QDate(2020, 1, 1), today);
    const auto picked = co_await picking;
    ReportsPage* self = guard.get<ReportsPage>();
    // A cancelled pick, or a page that is gone, changes nothing.
    if (!picked || !self)
        co_return;
    self->m_periodStart = QDateTime(picked->first, QTime(0, 0), Qt::LocalTime);
    // Unlike the first period, the end here is a day at 00:00; load sends only its date either
    // way.
    self->m_periodEnd = QDateTime(picked->second, QTime(0, 0), Qt::LocalTime);
    self->refreshPeriod();
    self->startLoad();
}

void ReportsPage::refreshState()
{
    m_errorLine->setVisible(m_errorKey.has_value());
    if (m_errorKey)
        m_errorLine->setText(t(*m_errorKey));
    // The progress bar and the block are never shown together: the block shows exactly when
    // nothing is loading.
    m_loadingBar->setVisible(isLoading());
    if (m_block) {
        // Pushes the current show-paid choice to the block on every refresh.
        m_block->setShowPaid(m_showPaid);
        m_block->setVisible(!isLoading());
    }
}

void ReportsPage::refreshPeriod()
{
    // Invalid before the first show, so the text stays empty until then.
    if (m_periodStart.isValid())
        m_periodText->setText(reports::toIsoDate(m_periodStart) + QStringLiteral(" → ") +
                              reports::toIsoDate(m_periodEnd));
}

void ReportsPage::retranslate()
{
    // Runs on each theme or language change: every colour style sheet is rebuilt and every text
    // read again.
    const WbColors& c = wb();
    m_content->setStyleSheet(QStringLiteral("#reportsContent { background-color: %1; }").arg(c.bg.name()));
    m_body->errorLabel()->setStyleSheet(QStringLiteral("color: %1;").arg(c.text.name()));
    m_periodText->setColor(c.text);
    m_periodButton->setText(t(QStringLiteral("reports.period")));
    m_periodButton->setIcon(tintedIcon(u"calendar-range", c.text));
    m_hint->setText(t(QStringLiteral("reports.hint")));
    m_hint->setStyleSheet(QStringLiteral("color: %1;").arg(c.textMuted.name()));
    m_showPaidLabel->setText(t(QStringLiteral("reports.showPaid")));
    // The box and its words are two widgets; a screen reader announces the box by the words beside it.
    m_showPaidBox->setAccessibleName(m_showPaidLabel->text());
    m_showPaidLabel->setStyleSheet(QStringLiteral("color: %1;").arg(c.text.name()));
    m_errorLine->setStyleSheet(QStringLiteral("color: %1;").arg(c.danger.name()));
    // The error line is translated again only while an error is held.
    if (m_errorKey)
        m_errorLine->setText(t(*m_errorKey));
}

} // namespace wb
