/*
 * Draws a task's paid and rejected states as pill badges and keeps them in a wrapping row. Each
 * StateBadge derives its text, colours and size from its kind alone, reading the text and colours
 * again through followThemeAndLanguage so that a theme or language change resizes and repaints it.
 * TaskStateBadges owns at most one badge of each kind and rebuilds both from the task on every
 * setTask.
 */
#include "ui/controls/task_state_badges.h"

#include "ui/style/theme.h"
#include "l10n/l10n_context.h"
#include "ui/style/wb_paint.h"
#include "ui/controls/wrap_layout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace wb {

namespace {

QFont badgeFont()
{
    return wbFont(12, QFont::Bold);
}

} // namespace

StateBadge::StateBadge(Kind kind, QWidget* parent) : QWidget(parent), m_kind(kind)
{
    setObjectName(kind == Kind::paid ? QStringLiteral("taskPaidBadge") : QStringLiteral("taskRejectedBadge"));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    followThemeAndLanguage(this, [this] {
        setAccessibleName(text());
        updateGeometry();
        update();
    });
    setAccessibleName(text());
}

QString StateBadge::text() const
{
    const L10nContext& l = L10nContext::instance();
    return m_kind == Kind::paid ? l.t(QStringLiteral("task.paid")) : l.t(QStringLiteral("task.rejected"));
}

QColor StateBadge::backgroundColor() const
{
    return m_kind == Kind::paid ? wb().successBg : wb().dangerBg;
}

QColor StateBadge::textColor() const
{
    return m_kind == Kind::paid ? wb().success : wb().danger;
}

// The +1 matches the +1 on the elide width in paintEvent, so at its hinted size a badge never cuts
// its text. Example: an advance of 40.3 gives 41 + 20 + 1 = 62 px; the inner width is 42, and 43 ≥
// 41.
QSize StateBadge::sizeHint() const
{
    const QFontMetricsF fm(badgeFont());
    return {qCeil(fm.horizontalAdvance(text())) + 2 * kPaddingX + 1, qCeil(fm.height()) + 2 * kPaddingY};
}

QSize StateBadge::minimumSizeHint() const
{
    // A row narrower than the hint can shrink the badge to 44 px, which leaves 24 px for the cut
    // text.
    return {2 * kPaddingX + 24, sizeHint().height()};
}

void StateBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(backgroundColor());
    // A radius of half the height makes both ends full semicircles.
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    const QFont font = badgeFont();
    p.setFont(font);
    p.setPen(textColor());
    const QRectF inner = r.adjusted(kPaddingX, 0, -kPaddingX, 0);
    // Too narrow a row cuts the text rather than the pill.
    const QString shown = QFontMetricsF(font).elidedText(text(), Qt::ElideRight, inner.width() + 1);
    p.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

TaskStateBadges::TaskStateBadges(const Task& task, QWidget* parent)
    : QWidget(parent), m_layout(new WrapLayout(kSpacing, kSpacing, Qt::AlignLeft, this)), m_paid(nullptr),
      m_rejected(nullptr)
{
    setObjectName(QStringLiteral("taskStateBadges"));
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Asks the parent for a height that follows the width, since fewer badges fit on a line as the
    // row narrows.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setTask(task);
}

void TaskStateBadges::setTask(const Task& task)
{
    // Rebuilt in order, so the paid badge always comes first.
    delete m_paid;
    // Deleting a null pointer does nothing, so the first call, made from the constructor, is fine.
    delete m_rejected;
    m_paid = nullptr;
    m_rejected = nullptr;
    if (task.paidAt) {
        m_paid = new StateBadge(StateBadge::Kind::paid, this);
        m_layout->addWidget(m_paid);
    }
    if (task.rejectedAt) {
        m_rejected = new StateBadge(StateBadge::Kind::rejected, this);
        // Without a comment the tooltip is an empty string.
        m_rejected->setToolTip(task.rejectComment.value_or(QString()));
        m_layout->addWidget(m_rejected);
    }
    updateGeometry();
}

} // namespace wb
