#include "ui/board/task_card.h"

#include "ui/style/theme.h"
#include "l10n/l10n_context.h"
#include "models/clock.h"
#include "models/task_values.h"
#include "platform/timer_source.h"
#include "ui/kit/format.h"
#include "ui/kit/work_guard.h"
#include "ui/controls/accessible_role.h"
#include "ui/controls/clamped_text.h"
#include "ui/controls/clock_text.h"
#include "ui/controls/live_dot.h"
#include "ui/controls/live_seconds.h"
#include "ui/controls/pill.h"
#include "ui/controls/task_state_badges.h"
#include "ui/controls/wb_icon_button.h"
#include "ui/style/wb_paint.h"
#include "ui/controls/wrap_layout.h"

#include <QApplication>
#include <QDrag>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QToolTip>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace wb {

namespace {

// Whether `r` lies wholly inside the rectangle `outline` with corners rounded by `radius` (a convex shape, so
// its four corners decide).
bool insideRounded(const QRectF& outline, qreal radius, const QRectF& r)
{
    for (const QPointF& pt : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()}) {
        if (!outline.contains(pt))
            return false;
        const qreal cx = std::clamp(pt.x(), outline.left() + radius, outline.right() - radius);
        const qreal cy = std::clamp(pt.y(), outline.top() + radius, outline.bottom() - radius);
        if (std::hypot(pt.x() - cx, pt.y() - cy) > radius)
            return false;
    }
    return true;
}

QString css(const QColor& c)
{
    return QStringLiteral("color: %1; background: transparent;").arg(c.name(QColor::HexArgb));
}

QLabel* label(const QString& text, qreal px, QFont::Weight weight, const QColor& color, QWidget* parent,
              qreal spacing = 0)
{
    auto* l = new QLabel(text, parent);
    QFont f = wbFont(px, weight);
    if (spacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    l->setFont(f);
    l->setStyleSheet(css(color));
    return l;
}

QString uiText(const char* key)
{
    return L10nContext::instance().t(QString::fromLatin1(key));
}

// The title, wrapped at word boundaries and inside a word too long for a line, followed by the amber pending
// dot. Painted rather than a rich-text label: such a label takes the pointer's presses for itself, and its
// style sheet would pass on to the dot's tooltip.
class CardTitle : public QWidget
{
public:
    static constexpr qreal kPx = 15;
    static constexpr qreal kLineHeight = 1.35;
    static constexpr int kDot = 7;
    static constexpr int kDotGap = 6;
    // How far around the dot its tooltip answers.
    static constexpr int kDotReach = 6;

    explicit CardTitle(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("taskTitle"));
        QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
        setFont(wbFont(kPx, QFont::Bold));
    }

    void setTitle(const QString& text, bool pending)
    {
        m_text = text;
        m_pending = pending;
        forgetLayouts();
        updateGeometry();
        update();
    }
    QString text() const { return m_text; }
    bool pending() const { return m_pending; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return qCeil(lineHeight() * layoutAt(w).lines.size()); }
    QSize sizeHint() const override { return {200, heightForWidth(200)}; }
    QSize minimumSizeHint() const override { return {kDot + kDotGap, qCeil(lineHeight())}; }

    // Where the pending dot sits at the current width (empty without one).
    QRect dotRect() const { return layoutAt(width()).dot.toRect(); }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::FontChange)
            forgetLayouts();
        if (e->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(e);
            const QRect dot = dotRect();
            const QRect reach = dot.adjusted(-kDotReach, -kDotReach, kDotReach, kDotReach);
            if (m_pending && reach.contains(help->pos())) {
                QToolTip::showText(help->globalPos(), uiText("task.pendingSync"), this, reach);
            } else {
                QToolTip::hideText();
                e->ignore();
            }
            return true;
        }
        return QWidget::event(e);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setFont(font());
        p.setPen(wb().text);
        const Layout& l = layoutAt(width());
        for (int i = 0; i < l.lines.size(); ++i)
            p.drawText(QRectF(0, i * lineHeight(), width(), lineHeight()), Qt::AlignLeft | Qt::AlignVCenter,
                       l.lines[i]);
        if (!l.dot.isEmpty()) {
            p.setPen(Qt::NoPen);
            p.setBrush(wb().amber);
            p.drawEllipse(l.dot);
        }
    }

private:
    struct Layout
    {
        int width = 0;
        QStringList lines;
        QRectF dot;
    };

    qreal lineHeight() const { return kPx * kLineHeight; }

    // Layouts ask for the height at a few widths and paint asks again on every repaint (hover, the timer's tick):
    // the lines are kept for the last two widths asked (the size hint's and the real one), so a repaint draws
    // them without wrapping the text again.
    const Layout& layoutAt(int width) const
    {
        const int w = std::max(1, width);
        for (const std::optional<Layout>& kept : m_layouts)
            if (kept && kept->width == w)
                return *kept;
        std::optional<Layout>& slot = m_layouts[m_nextSlot];
        m_nextSlot = (m_nextSlot + 1) % m_layouts.size();
        slot = wrap(w);
        return *slot;
    }
    void forgetLayouts()
    {
        for (std::optional<Layout>& kept : m_layouts)
            kept.reset();
    }

    Layout wrap(int w) const
    {
        Layout out;
        out.width = w;
        QTextLayout layout(m_text, font());
        QTextOption opt;
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(opt);
        layout.beginLayout();
        qreal lastWidth = 0;
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(w);
            out.lines << m_text.mid(line.textStart(), line.textLength()).trimmed();
            lastWidth = line.naturalTextWidth();
        }
        layout.endLayout();
        if (out.lines.isEmpty())
            out.lines << QString();
        if (m_pending) {
            // After the last word on its line, or at the start of a line of its own when it does not fit.
            qreal x = out.lines.back().isEmpty() ? 0 : lastWidth + kDotGap;
            if (x + kDot > w) {
                out.lines << QString();
                x = 0;
            }
            const qreal top = (out.lines.size() - 1) * lineHeight() + (lineHeight() - kDot) / 2;
            out.dot = QRectF(qRound(x), qRound(top), kDot, kDot);
        }
        return out;
    }

    QString m_text;
    bool m_pending = false;
    mutable std::array<std::optional<Layout>, 2> m_layouts;
    mutable std::size_t m_nextSlot = 0;
};

} // namespace

TaskCard::TaskCard(Task task, std::optional<Employer> client, std::optional<Project> project, TimerSource& timers,
                   TaskCardActions actions, QWidget* parent)
    : QWidget(parent), m_task(std::move(task)), m_client(std::move(client)), m_project(std::move(project)),
      m_actions(std::move(actions)), m_timers(&timers)
{
    setObjectName(QStringLiteral("taskCard"));
    // The keyboard reaches a card as the pointer does: it takes the focus, and Enter opens it. A screen reader
    // reads it as an item of its column, named by its task.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleRole(this, QAccessible::ListItem);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    m_fade = new QGraphicsOpacityEffect(this);
    m_fade->setOpacity(0.35);
    m_fade->setEnabled(false);
    setGraphicsEffect(m_fade);
    m_lift = new QVariantAnimation(this);
    m_lift->setDuration(kLookMs);
    m_lift->setStartValue(0.0);
    m_lift->setEndValue(1.0);
    connect(m_lift, &QVariantAnimation::valueChanged, this, [this] { update(); });
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    // Ticks only while the task runs (see showTask): a stopped card's figures do not move.
    followThemeAndLanguage(this, [this] { rebuild(); });
    rebuild();
}

TaskCard::~TaskCard()
{
    LiveSeconds::unfollow(*m_timers, this);
}

void TaskCard::setTask(Task task, std::optional<Employer> client, std::optional<Project> project)
{
    m_task = std::move(task);
    m_client = std::move(client);
    m_project = std::move(project);
    showTask();
}

QString TaskCard::prefixText() const
{
    QString code;
    if (m_project && !m_project->code.isEmpty())
        code = m_project->code;
    else
        code = m_task.projectCode.value_or(QString());
    return taskPrefix(code, m_task.number);
}

QString TaskCard::projectName() const
{
    if (m_project)
        return m_project->name;
    return m_task.projectName.value_or(QString());
}

QWidget* TaskCard::titleWidget() const
{
    return m_title;
}

QString TaskCard::titleText() const
{
    return m_title ? static_cast<CardTitle*>(m_title)->text() : QString();
}

QRect TaskCard::pendingDotRect() const
{
    auto* title = static_cast<CardTitle*>(m_title);
    if (!title || !title->pending())
        return {};
    return QRect(title->mapTo(this, title->dotRect().topLeft()), title->dotRect().size());
}

QString TaskCard::clockText() const
{
    return fmtClock(taskvalues::elapsedSeconds(m_task, Clock::now()));
}

QString TaskCard::moneyText() const
{
    if (!m_client || m_client->hourlyRate <= 0)
        return {};
    const double elapsed = taskvalues::elapsedSeconds(m_task, Clock::now());
    return taskvalues::moneyText(taskvalues::money(m_task, m_client, elapsed));
}

bool TaskCard::showsFooter() const
{
    return !isRunning() || (m_client && m_client->hourlyRate > 0);
}

bool TaskCard::showsRunningBand() const
{
    return isRunning();
}

bool TaskCard::showsPendingDot() const
{
    return m_task.pending;
}

namespace {

// Takes a part out of the card at once, so nothing finds it any more; deleted later, since a press on it may be
// what led here.
void dropPart(QBoxLayout* box, QWidget* part)
{
    if (!part)
        return;
    box->removeWidget(part);
    part->hide();
    part->setParent(nullptr);
    part->deleteLater();
}

// Children added to a card already on screen stay hidden until shown, and Qt shows them only later from the
// event loop; until then the card would measure as if it had no content. Shown here, they count from the start
// (on a card not shown yet they simply show with it).
void insertPart(QBoxLayout* box, int index, QWidget* part)
{
    box->insertWidget(index, part);
    part->show();
}

void setGap(QBoxLayout* box, QSpacerItem* gap, int height)
{
    if (gap->sizeHint().height() == height)
        return;
    gap->changeSize(0, height, QSizePolicy::Minimum, QSizePolicy::Fixed);
    box->invalidate();
}

} // namespace

void TaskCard::rebuild()
{
    clearParts();
    // Room for the shadow below and the lift while hovered.
    layout()->setContentsMargins(2, m_hovered ? 0 : 1, 2, m_hovered ? 6 : 5);
    buildMain();
    buildDivider();
    buildActions();
    showTask();
}

void TaskCard::showTask()
{
    showRunningBand();
    showMeta();
    showBadges();
    showTitle();
    showDescription();
    showFooter();
    showTimerButton();
    const QString title = titleText().simplified();
    const QString prefix = prefixText();
    setAccessibleName(title.isEmpty() ? L10nContext::instance().t(QStringLiteral("taskModal.edit"))
                                      : (prefix.isEmpty() ? title : prefix + QLatin1Char(' ') + title));
    // A part changed inside the main column or the button row tells only its own layout; the card's layout
    // keeps the rows' old sizes until the event loop runs, and the card is measured before that.
    m_main->updateGeometry();
    m_actionsRow->updateGeometry();
    if (!isRunning())
        LiveSeconds::unfollow(*m_timers, this);
    else
        LiveSeconds::follow(
            *m_timers, this, [this] { return taskvalues::microsToNextSecond(m_task, Clock::now()); },
            [this] { refreshLive(); });
    refreshLive();
    update();
    Q_EMIT contentChanged();
}

std::vector<QWidget*> TaskCard::tabStops() const
{
    std::vector<QWidget*> out;
    const auto add = [&out](QWidget* w) {
        if (w && w->isVisibleTo(w->window()) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            out.push_back(w);
    };
    add(const_cast<TaskCard*>(this));
    for (QWidget* b : {static_cast<QWidget*>(m_start), static_cast<QWidget*>(m_pause), static_cast<QWidget*>(m_copy),
                       static_cast<QWidget*>(m_archive), static_cast<QWidget*>(m_delete)})
        add(b);
    return out;
}

void TaskCard::clearParts()
{
    auto* outer = static_cast<QVBoxLayout*>(layout());
    while (QLayoutItem* item = outer->takeAt(0)) {
        if (QWidget* w = item->widget())
            dropPart(outer, w);
        delete item;
    }
    m_band = m_main = m_meta = m_badges = m_title = m_description = m_footer = m_actionsRow = nullptr;
    m_bandClock = m_footClock = m_money = nullptr;
    m_start = m_pause = m_copy = m_archive = m_delete = nullptr;
    m_column = nullptr;
    m_actionsLayout = nullptr;
    m_metaShown.clear();
    m_badgesShown.clear();
    m_footerShown.clear();
}

void TaskCard::showRunningBand()
{
    auto* outer = static_cast<QVBoxLayout*>(layout());
    if (!isRunning()) {
        dropPart(outer, m_band);
        m_band = nullptr;
        m_bandClock = nullptr;
        return;
    }
    if (m_band)
        return;
    const WbColors& c = wb();
    m_band = new QWidget(this);
    m_band->setObjectName(QStringLiteral("runningBand"));
    auto* row = new QHBoxLayout(m_band);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(8);
    auto* dot = new LiveDot(m_band);
    // The band is the primary colour all around the dot's square (see paintEvent).
    dot->setBackdrop([] { return wb().primary; });
    row->addWidget(dot);
    auto* text = label(uiText("task.running"), 13, QFont::Bold, c.white, m_band);
    row->addWidget(text, 1);
    m_bandClock = new ClockText(wbFont(14, QFont::ExtraBold), c.white, m_band);
    row->addWidget(m_bandClock);
    insertPart(outer, 0, m_band);
}

void TaskCard::buildMain()
{
    m_main = new QWidget(this);
    m_column = new QVBoxLayout(m_main);
    m_column->setContentsMargins(14, 12, 14, 12);
    m_column->setSpacing(0);
    // The gaps stay in place and close while the part before or after them is not shown, so a part that comes
    // or goes is put in or taken out alone: meta, badges, title, description, footer.
    for (QSpacerItem** gap : {&m_metaGap, &m_badgesGap, &m_descriptionGap, &m_footerGap}) {
        *gap = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
        m_column->addItem(*gap);
    }
    insertPart(static_cast<QVBoxLayout*>(layout()), layout()->count(), m_main);
}

void TaskCard::showMeta()
{
    const WbColors& c = wb();
    const QString prefix = prefixText();
    const QString project = projectName();
    QStringList shown;
    if (!prefix.isEmpty() || !project.isEmpty() || m_client) {
        shown << prefix << project;
        if (m_client)
            shown << m_client->name << m_client->color;
    }
    if (shown == m_metaShown && (m_meta != nullptr) == !shown.isEmpty())
        return;
    m_metaShown = shown;
    dropPart(m_column, m_meta);
    m_meta = nullptr;
    setGap(m_column, m_metaGap, shown.isEmpty() ? 0 : 8);
    if (shown.isEmpty())
        return;
    m_meta = new QWidget(m_main);
    auto* wrap = new WrapLayout(6, 6, Qt::AlignLeft, m_meta);
    wrap->setContentsMargins(0, 0, 0, 0);
    if (!prefix.isEmpty())
        wrap->addWidget(label(prefix, 12, QFont::ExtraBold, c.textMuted, m_meta, 0.2));
    if (!project.isEmpty())
        wrap->addWidget(new Pill(project, c.accentBg, c.accentText, 220, m_meta));
    if (m_client)
        wrap->addWidget(new Pill(m_client->name, hexColor(m_client->color), c.white, 150, m_meta));
    insertPart(m_column, m_column->indexOf(m_metaGap), m_meta);
}

void TaskCard::showBadges()
{
    QStringList shown;
    if (m_task.paidAt || m_task.rejectedAt)
        shown << (m_task.paidAt ? QStringLiteral("paid") : QString())
              << (m_task.rejectedAt ? QStringLiteral("rejected") : QString())
              << m_task.rejectComment.value_or(QString());
    if (shown == m_badgesShown && (m_badges != nullptr) == !shown.isEmpty())
        return;
    m_badgesShown = shown;
    dropPart(m_column, m_badges);
    m_badges = nullptr;
    setGap(m_column, m_badgesGap, shown.isEmpty() ? 0 : 8);
    if (shown.isEmpty())
        return;
    m_badges = new TaskStateBadges(m_task, m_main);
    insertPart(m_column, m_column->indexOf(m_badgesGap), m_badges);
}

void TaskCard::showTitle()
{
    if (!m_title) {
        m_title = new CardTitle(m_main);
        insertPart(m_column, m_column->indexOf(m_descriptionGap), m_title);
    }
    auto* title = static_cast<CardTitle*>(m_title);
    const QString text = shownText(m_task.title);
    if (title->text() != text || title->pending() != m_task.pending)
        title->setTitle(text, m_task.pending);
}

void TaskCard::showDescription()
{
    if (m_task.description.isEmpty()) {
        dropPart(m_column, m_description);
        m_description = nullptr;
        setGap(m_column, m_descriptionGap, 0);
        return;
    }
    setGap(m_column, m_descriptionGap, 6);
    if (m_description) {
        static_cast<ClampedText*>(m_description)->setText(shownText(m_task.description));
        return;
    }
    auto* d = new ClampedText(shownText(m_task.description), m_main);
    d->setObjectName(QStringLiteral("taskDescription"));
    d->setFont(wbFont(13));
    m_description = d;
    insertPart(m_column, m_column->indexOf(m_descriptionGap) + 1, d);
}

void TaskCard::showFooter()
{
    const bool running = isRunning();
    const bool money = m_client && m_client->hourlyRate > 0;
    QStringList shown;
    if (showsFooter())
        shown << (running ? QStringLiteral("running") : QStringLiteral("stopped"))
              << (m_task.urgency != 1.0 ? QStringLiteral("rush ") + taskvalues::urgencyText(m_task.urgency) : QString())
              << (money ? QStringLiteral("money") : QString());
    if (shown == m_footerShown && (m_footer != nullptr) == !shown.isEmpty())
        return;
    m_footerShown = shown;
    dropPart(m_column, m_footer);
    m_footer = nullptr;
    m_footClock = m_money = nullptr;
    setGap(m_column, m_footerGap, shown.isEmpty() ? 0 : 8);
    if (shown.isEmpty())
        return;
    const WbColors& c = wb();
    m_footer = new QWidget(m_main);
    m_footer->setObjectName(QStringLiteral("cardFooter"));
    auto* row = new QHBoxLayout(m_footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    if (!running) {
        m_footClock = new ClockText(wbFont(13, QFont::Bold), c.textMuted, m_footer);
        row->addWidget(m_footClock);
    }
    row->addStretch(1);
    if (m_task.urgency != 1.0) {
        auto* rush = label(taskvalues::urgencyText(m_task.urgency), 12, QFont::ExtraBold, c.warning, m_footer);
        rush->setObjectName(QStringLiteral("rushMark"));
        row->addWidget(rush);
        row->addSpacing(8);
    }
    if (money) {
        m_money = new ClockText(wbFont(13, QFont::ExtraBold), c.text, m_footer);
        m_money->setObjectName(QStringLiteral("cardMoney"));
        row->addWidget(m_money);
    }
    insertPart(m_column, m_column->count(), m_footer);
}

void TaskCard::buildDivider()
{
    auto* line = new QWidget(this);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, wb().border);
    line->setPalette(pal);
    insertPart(static_cast<QVBoxLayout*>(layout()), layout()->count(), line);
}

WbIconButton* TaskCard::actionButton(const char* icon, const char* tip, int px,
                                     std::function<void(const Task&)> TaskCardActions::*handler)
{
    auto* b = new WbIconButton(wbIcon(QString::fromLatin1(icon)), translated(tip), m_actionsRow);
    b->setIconPixelSize(px);
    connect(b, &QAbstractButton::clicked, this, [this, handler] {
        const auto& fn = m_actions.*handler;
        if (fn)
            fn(m_task);
    });
    return b;
}

void TaskCard::buildActions()
{
    m_actionsRow = new QWidget(this);
    m_actionsLayout = new QHBoxLayout(m_actionsRow);
    m_actionsLayout->setContentsMargins(14, 10, 14, 12);
    m_actionsLayout->setSpacing(0);
    m_copy = actionButton("copy", "task.clone", 15, &TaskCardActions::copy);
    m_archive = actionButton("archive", "task.archive", 16, &TaskCardActions::archive);
    m_delete = actionButton("trash", "common.delete", 17, &TaskCardActions::remove);
    m_delete->setDanger(true);
    m_actionsLayout->addStretch(1);
    m_actionsLayout->addWidget(m_copy);
    m_actionsLayout->addSpacing(6);
    m_actionsLayout->addWidget(m_archive);
    m_actionsLayout->addSpacing(6);
    m_actionsLayout->addWidget(m_delete);
    insertPart(static_cast<QVBoxLayout*>(layout()), layout()->count(), m_actionsRow);
}

void TaskCard::showTimerButton()
{
    // Start for a task that may be started, pause for one in progress (running or not), neither for a paid one.
    const bool start = !m_task.paidAt && m_task.status != TaskStatus::inProgress;
    const bool pause = m_task.status == TaskStatus::inProgress;
    if (!start && m_start) {
        dropPart(m_actionsLayout, m_start);
        m_start = nullptr;
    }
    if (!pause && m_pause) {
        dropPart(m_actionsLayout, m_pause);
        m_pause = nullptr;
    }
    if (start && !m_start) {
        m_start = actionButton("play", "task.start", 17, &TaskCardActions::start);
        m_start->setPrimary(true);
        insertPart(m_actionsLayout, 0, m_start);
    }
    if (pause && !m_pause) {
        m_pause = actionButton("pause", "task.pause", 17, &TaskCardActions::stop);
        m_pause->setPrimary(true);
        insertPart(m_actionsLayout, 0, m_pause);
    }
}

void TaskCard::refreshLive()
{
    const QString clock = clockText();
    if (m_bandClock)
        m_bandClock->setText(clock);
    if (m_footClock)
        m_footClock->setText(clock);
    if (m_money)
        m_money->setText(moneyText());
}

void TaskCard::paintEvent(QPaintEvent* event)
{
    const WbColors& c = wb();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(contentsRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The running band's pulsing dot and clock repaint only their own small square, which lies wholly inside
    // the band, well within the card's rounded outline and its border: there every layer below ends up as
    // the band's colour, so that is all there is to draw.
    if (m_band && c.primary.alpha() == 255 && c.surface.alpha() == 255 &&
        QRectF(m_band->geometry()).contains(QRectF(event->rect())) &&
        insideRounded(frame.adjusted(3, 3, -3, -3), kRadius - 3, QRectF(event->rect()))) {
        p.fillRect(event->rect(), c.primary);
        return;
    }
    const bool running = isRunning();
    const bool lifted = m_hovered && !m_dragging;

    // Soft shadows, drawn as a few widening translucent outlines below the card.
    auto shadow = [&](QColor colour, qreal opacity, qreal dy, qreal blur) {
        const int steps = std::max(1, static_cast<int>(blur / 2));
        for (int i = steps; i >= 1; --i) {
            const qreal grow = blur / 2 * i / steps;
            p.setPen(Qt::NoPen);
            p.setBrush(withOpacity(colour, opacity / steps));
            const QRectF r = frame.translated(0, std::min<qreal>(dy, 5)).adjusted(-grow / 4, 0, grow / 4, grow / 4);
            p.drawRoundedRect(r, kRadius + grow / 4, kRadius + grow / 4);
        }
    };
    if (!m_dragging) {
        if (running) {
            // Kept inside the card's bottom margin so it fades out rather than ending in a hard edge.
            shadow(c.primary, 0.18, 3, 6);
        } else {
            // Blend the resting shadow into the two raised ones as the hover look comes and goes.
            qreal t = lifted ? 1.0 : 0.0;
            if (m_lift->state() == QAbstractAnimation::Running)
                t = m_lift->currentValue().toReal();
            shadow(c.ink, 0.06 + (0.05 - 0.06) * t, 1, 2);
            if (t > 0)
                shadow(c.ink, 0.08 * t, 6, 10);
        }
    }

    QPainterPath path;
    path.addRoundedRect(frame, kRadius, kRadius);
    p.fillPath(path, c.surface);
    if (m_band) {
        p.save();
        p.setClipPath(path);
        p.fillRect(m_band->geometry(), c.primary);
        p.restore();
    }
    if (showsFocusRing(this)) {
        // The running card's own ring is the primary colour, which the accent matches in the light set.
        p.setPen(QPen(running ? c.text : c.accent, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    } else if (running) {
        p.setPen(QPen(c.primary, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    } else {
        p.setPen(QPen(c.border, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(frame, kRadius, kRadius);
    }
}

void TaskCard::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    layout()->setContentsMargins(2, hovered ? 0 : 1, 2, hovered ? 6 : 5);
    m_lift->stop();
    m_lift->setDirection(hovered ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    m_lift->start();
    update();
}

void TaskCard::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    setHovered(true);
}

void TaskCard::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    setHovered(false);
}

void TaskCard::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (!event->isAutoRepeat() && m_actions.edit)
            m_actions.edit(m_task);
        return;
    }
    QWidget::keyPressEvent(event);
}

void TaskCard::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void TaskCard::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void TaskCard::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_pressPos = event->position().toPoint();
    }
    QWidget::mousePressEvent(event);
}

void TaskCard::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressed && (event->buttons() & Qt::LeftButton) && canDrag() &&
        (event->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        m_pressed = false;
        startDrag(m_pressPos);
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void TaskCard::mouseReleaseEvent(QMouseEvent* event)
{
    const bool tap = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (tap && m_actions.edit)
        m_actions.edit(m_task);
    QWidget::mouseReleaseEvent(event);
}

QPixmap TaskCard::dragPixmap() const
{
    TaskCard copy(m_task, m_client, m_project, *m_timers, {});
    copy.m_hovered = true;
    copy.rebuild();
    copy.setAttribute(Qt::WA_DontShowOnScreen);
    copy.setFixedWidth(kDragWidth);
    copy.setFixedHeight(copy.heightForWidth(kDragWidth) > 0 ? copy.heightForWidth(kDragWidth)
                                                            : copy.sizeHint().height());
    copy.show();
    const QPixmap plain = copy.grab();
    QPixmap out(plain.size());
    out.setDevicePixelRatio(plain.devicePixelRatio());
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setOpacity(0.9);
    p.drawPixmap(0, 0, plain);
    return out;
}

void TaskCard::startDrag(QPoint grab)
{
    const QPixmap picture = dragPixmap();
    const qreal scale = width() > 0 ? static_cast<qreal>(kDragWidth) / width() : 1.0;
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setText(m_task.uuid);
    drag->setMimeData(mime);
    drag->setPixmap(picture);
    drag->setHotSpot(QPoint(qRound(grab.x() * scale), grab.y()));

    const bool wasHovered = m_hovered;
    m_dragging = true;
    m_hovered = false;
    m_fade->setEnabled(true);
    update();
    // The board may rebuild its columns while the drag runs, deleting this card.
    const WorkGuard guard(this);
    drag->exec(Qt::MoveAction);
    if (!guard)
        return;
    m_dragging = false;
    Q_EMIT dragEnded();
    m_hovered = wasHovered && underMouse();
    m_fade->setEnabled(false);
    update();
}

} // namespace wb
