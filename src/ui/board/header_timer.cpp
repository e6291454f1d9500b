#include "ui/board/header_timer.h"

#include "ui/style/theme.h"
#include "l10n/l10n_context.h"
#include "models/clock.h"
#include "models/task_values.h"
#include "platform/timer_source.h"
#include "ui/kit/format.h"
#include "ui/controls/clock_text.h"
#include "ui/controls/elided_label.h"
#include "ui/controls/live_dot.h"
#include "ui/controls/live_seconds.h"
#include "ui/controls/wb_icon_button.h"
#include "ui/style/wb_paint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>

namespace wb {

HeaderTimer::HeaderTimer(Task task, TimerSource& timers, std::function<void(const Task&)> onStop, QWidget* parent)
    : QWidget(parent), m_task(std::move(task)), m_onStop(std::move(onStop)), m_timers(timers)
{
    setObjectName(QStringLiteral("headerTimer"));
    setMaximumWidth(kMaxWidth);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 4, 4, 4);
    row->setSpacing(10);
    auto* dot = new LiveDot(this);
    // The pill is this colour all around the dot, which sits well inside its rounded ends.
    dot->setBackdrop([] { return wb().ink; });
    m_dot = dot;
    row->addWidget(m_dot);
    auto* title = new ElidedLabel(this);
    m_title = title;
    m_title->setFont(wbFont(13, QFont::DemiBold));
    m_title->setStyleSheet(QStringLiteral("color: rgba(255,255,255,204); background: transparent;"));
    row->addWidget(m_title, 1);
    m_clock = new ClockText(wbFont(15, QFont::ExtraBold), Qt::white, this);
    row->addWidget(m_clock);
    m_pause = new WbIconButton(wbIcon(u"pause"), translated("task.pause"), this);
    m_pause->setPrimary(true);
    m_pause->setIconPixelSize(17);
    row->addWidget(m_pause);
    connect(m_pause, &QAbstractButton::clicked, this, [this] {
        if (m_onStop)
            m_onStop(m_task);
    });
    followThemeAndLanguage(this, [this] { update(); });
    setTask(m_task);
}

HeaderTimer::~HeaderTimer()
{
    LiveSeconds::unfollow(m_timers, this);
}

bool HeaderTimer::showsTitle() const
{
    return m_title->isVisibleTo(this);
}

bool HeaderTimer::showsLiveDot() const
{
    return m_dot->isVisibleTo(this);
}

int HeaderTimer::compactWidth() const
{
    const QMargins m = layout()->contentsMargins();
    const int spacing = layout()->spacing();
    return m.left() + m_dot->sizeHint().width() + spacing + m_clock->sizeHint().width() + spacing +
           m_pause->sizeHint().width() + m.right();
}

QSize HeaderTimer::minimumSizeHint() const
{
    // When the header is short of room the title goes; the live dot, the time and the pause button always stay.
    return {compactWidth(), QWidget::minimumSizeHint().height()};
}

QSize HeaderTimer::sizeHint() const
{
    // What the whole pill would like, whether or not the dot and the title have given way just now, so the
    // header offers the room for them again when it has it.
    const int spacing = layout()->spacing();
    // A pixel of air past the title's own hint, which goes to the title as the one part that stretches: the
    // bold letters reach a little beyond their advance.
    const int full = compactWidth() + m_title->sizeHint().width() + 1 + spacing;
    return {std::min(full, kMaxWidth), QWidget::sizeHint().height()};
}

void HeaderTimer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Room for at least a few letters of the title; otherwise the pill keeps the live dot and the time.
    const int roomy =
        compactWidth() + layout()->spacing() + m_title->fontMetrics().horizontalAdvance(QStringLiteral("Ab…"));
    m_title->setVisible(width() >= roomy);
}

void HeaderTimer::setTask(Task task)
{
    m_task = std::move(task);
    const QString title = shownText(m_task.title);
    m_title->setText(title);
    m_title->setToolTip(title);
    refresh();
    LiveSeconds::follow(
        m_timers, this, [this] { return taskvalues::microsToNextSecond(m_task, Clock::now()); }, [this] { refresh(); });
}

QString HeaderTimer::clockText() const
{
    return fmtClock(taskvalues::elapsedSeconds(m_task, Clock::now()));
}

void HeaderTimer::refresh()
{
    m_clock->setText(clockText());
}

void HeaderTimer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(wb().ink);
    const QRectF r = rect();
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
}

} // namespace wb
