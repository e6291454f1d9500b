/*
 * Builds the widgets of the public report page: rounded panels with a coloured edge, total boxes,
 * project headings, task cards and the form that sends a task back. Panel looks its colours up in
 * the palette through WbColors member pointers on every paint, so a theme change needs only a
 * repaint; its subclasses restyle their labels on ThemeNotifier::changed and rewrite their texts
 * on languageChanged. ProjectHeading and PublicTaskCard keep references to the report's project
 * and task, so that data must outlive them. A card opens its details on a press or key on its
 * header, creates a RejectForm when its owner asks and passes its busy state down; the form
 * reports edits, sending and cancelling only by signals.
 */
#include "ui/public_report/public_report_widgets.h"

#include "l10n/l10n_context.h"
#include "ui/kit/format.h"
#include "ui/kit/focus_body.h"
#include "ui/public_report/public_report_text.h"
#include "ui/style/wb_paint.h"
#include "ui/controls/accessible_role.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTextCursor>
#include <QVBoxLayout>

namespace wb::public_report {
namespace {

const L10nContext& l10n()
{
    return L10nContext::instance();
}

// Seconds in the current language's duration wording.
QString duration(double seconds)
{
    return l10n().l10n().duration(seconds);
}

QString moneyText(double value)
{
    return money(value, l10n().language());
}

// One label's style sheet. The colour is written as #AARRGGBB so a translucent palette colour
// keeps its alpha, the size is in pixels and the weight defaults to 400. The background is
// transparent so the fill Panel paints shows through.
QString css(const QColor& color, int size, int weight = 400)
{
    return QStringLiteral("QLabel { color: %1; font-size: %2px; font-weight: %3; background: transparent; }")
        .arg(color.name(QColor::HexArgb))
        .arg(size)
        .arg(weight);
}

// Plain text, so report text that looks like markup is shown as written, and wrapping, so a long
// name grows the label downwards instead of widening the page.
QLabel* wrappingLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// ----- Panel -------------------------------------------------------------------------------------------------

Panel::Panel(int radius, QWidget* parent) : QWidget(parent), m_radius(radius)
{
    // Colours are read at paint time, so repainting is all a theme change needs here.
    connect(ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] { update(); });
}

void Panel::setFill(QColor WbColors::*slot)
{
    // Only the slot is stored, never a colour, so the fill follows whichever theme is current when
    // painting.
    m_fill = slot;
    update();
}

void Panel::setEdge(Edge edge, std::optional<QColor> color, QColor WbColors::*fallback)
{
    m_edge = edge;
    m_color = color;
    m_fallback = fallback;
    update();
}

QColor Panel::edgeColor() const
{
    // The colour the answer gave wins; otherwise the fallback slot is read from the current
    // palette.
    return m_color ? *m_color : wb().*m_fallback;
}

void Panel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // A radius of 0 (ProjectHeading) gives a plain rectangle.
    shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    if (m_fill)
        p.fillPath(shape, wb().*m_fill);
    // The top band is 4 pixels high and clipped to the rounded shape, so its ends follow the
    // corners.
    if (m_edge == Edge::top) {
        p.setClipPath(shape);
        p.fillRect(QRect(0, 0, width(), 4), edgeColor());
    } else if (m_edge == Edge::left) {
        // A filled box clips its 4-pixel left stripe to the rounded shape; an unfilled one paints
        // the stripe unclipped.
        if (m_fill) {
            p.setClipPath(shape);
            p.fillRect(QRect(0, 0, 4, height()), edgeColor());
        } else {
            p.fillRect(QRect(0, 0, 4, height()), edgeColor());
        }
    }
}

// ----- TotalBox ----------------------------------------------------------------------------------------------

TotalBox::TotalBox(QWidget* parent) : Panel(14, parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(4);
    m_label = wrappingLabel(this);
    m_value = wrappingLabel(this);
    column->addWidget(m_label);
    column->addWidget(m_value);
    // Styled once now, then again on every theme change.
    restyle();
    connect(ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] { restyle(); });
}

void TotalBox::setTexts(const QString& label, const QString& value)
{
    m_label->setText(label);
    m_value->setText(value);
}

void TotalBox::restyle()
{
    m_label->setStyleSheet(css(wb().textMuted, 12));
    m_value->setStyleSheet(css(wb().text, 18, 700));
}

// ----- ProjectHeading ----------------------------------------------------------------------------------------

ProjectHeading::ProjectHeading(const PublicReportProject& project, QWidget* parent)
    : Panel(0, parent), m_project(project)
{
    setObjectName(QStringLiteral("publicProjectHeading"));
    // The heading has no fill: only its left stripe is painted, in the project's own colour or the
    // border slot when that colour text gives none.
    setFill(nullptr);
    setEdge(Edge::left, colorOf(project.color), &WbColors::border);
    auto* row = new QHBoxLayout(this);
    // The 14-pixel left margin keeps the title clear of the 4-pixel stripe.
    row->setContentsMargins(14, 4, 0, 4);
    row->setSpacing(12);
    m_title = wrappingLabel(this);
    m_title->setObjectName(QStringLiteral("publicProjectTitle"));
    m_figures = new QLabel(this);
    m_figures->setObjectName(QStringLiteral("publicProjectFigures"));
    m_figures->setTextFormat(Qt::PlainText);
    // The title takes all the stretch and wraps; the figures keep their natural width at the
    // right.
    row->addWidget(m_title, 1);
    row->addWidget(m_figures, 0, Qt::AlignRight | Qt::AlignVCenter);
    retranslate();
    restyle();
    connect(ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] { restyle(); });
    connect(&L10nContext::instance(), &L10nContext::languageChanged, this, [this] { retranslate(); });
}

QString ProjectHeading::title() const
{
    return m_title->text();
}

QString ProjectHeading::figures() const
{
    return m_figures->text();
}

bool ProjectHeading::holds(const PublicReportTask& task) const
{
    // Equal project keys decide; tasks and the heading without a project match only if their keys
    // are equal too.
    return m_project.projectKey == task.projectKey;
}

void ProjectHeading::retranslate()
{
    QString title;
    // Code "WB" and name "Site" give "WB · Site"; without a code the name stands alone, and
    // without a project the translated reports.noProject text is used.
    if (!m_project.code.isEmpty())
        title = m_project.code + QStringLiteral(" · ");
    title += m_project.hasProject ? m_project.name : t(QStringLiteral("reports.noProject"));
    m_title->setText(shownText(title));
    // Missing totals are shown as zero time and zero money.
    m_figures->setText(duration(m_project.totalSeconds.value_or(0)) + QStringLiteral(" · ") +
                       moneyText(m_project.totalEarnings.value_or(0)));
}

void ProjectHeading::restyle()
{
    m_title->setStyleSheet(css(wb().text, 16, 700));
    m_figures->setStyleSheet(css(wb().textMuted, 14));
}

// ----- RejectForm --------------------------------------------------------------------------------------------

RejectForm::RejectForm(const QString& comment, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("publicRejectForm"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_prompt = wrappingLabel(this);
    m_prompt->setObjectName(QStringLiteral("publicRejectPrompt"));
    column->addWidget(m_prompt);

    m_comment = new QPlainTextEdit(this);
    m_comment->setObjectName(QStringLiteral("publicRejectComment"));
    // The prompt above it is the field's name.
    m_prompt->setBuddy(m_comment);
    // Tab moves focus out of the field instead of typing a tab character.
    m_comment->setTabChangesFocus(true);
    // Set before textChanged is connected below, so the starting comment is cut to 2000 characters
    // without emitting commentChanged.
    m_comment->setPlainText(comment.left(kMaxComment));
    column->addWidget(m_comment);

    m_counter = new QLabel(this);
    m_counter->setObjectName(QStringLiteral("publicRejectCounter"));
    column->addWidget(m_counter, 0, Qt::AlignRight);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    m_submit = new QPushButton(this);
    m_submit->setObjectName(QStringLiteral("publicRejectSubmit"));
    m_submit->setProperty("kind", QStringLiteral("filled"));
    m_submit->setCursor(Qt::PointingHandCursor);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("publicRejectCancel"));
    m_cancel->setProperty("kind", QStringLiteral("text"));
    m_cancel->setCursor(Qt::PointingHandCursor);
    actions->addWidget(m_submit);
    actions->addWidget(m_cancel);
    actions->addStretch(1);
    column->addLayout(actions);

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape works only while focus is in the form or its children, so it does not cancel from
    // elsewhere on the page.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { Q_EMIT cancelled(); });
    // limit runs first, so the counter and the emitted text already hold the cut text; limit's own
    // rewrite is signal-blocked and does not run this handler again.
    connect(m_comment, &QPlainTextEdit::textChanged, this, [this] {
        limit();
        refresh();
        Q_EMIT commentChanged(m_comment->toPlainText());
    });
    connect(m_submit, &QPushButton::clicked, this, [this] { Q_EMIT submitted(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { Q_EMIT cancelled(); });
    // refresh rewrites both texts and colours, so it serves for theme and language changes alike.
    followThemeAndLanguage(this, [this] { refresh(); });
    refresh();
}

QString RejectForm::comment() const
{
    return m_comment->toPlainText();
}

void RejectForm::setBusy(bool busy)
{
    // While busy the send button reads public.sending and is disabled; cancel stays usable.
    m_busy = busy;
    refresh();
}

void RejectForm::focusComment()
{
    m_comment->setFocus(Qt::OtherFocusReason);
    // The caret goes after the kept comment, so typing continues it.
    m_comment->moveCursor(QTextCursor::End);
}

// Pasting or typing past the limit keeps the first kMaxComment characters.
void RejectForm::limit()
{
    const QString text = m_comment->toPlainText();
    if (text.size() <= kMaxComment)
        return;
    // textChanged is blocked until the end of this scope, so cutting the text does not re-enter
    // the handler.
    const QSignalBlocker quiet(m_comment);
    m_comment->setPlainText(text.left(kMaxComment));
    // Setting the text again moves the caret off the end; it is put back after the kept text.
    m_comment->moveCursor(QTextCursor::End);
}

void RejectForm::refresh()
{
    const WbColors& c = wb();
    m_prompt->setText(t(QStringLiteral("public.rejectPrompt")));
    m_prompt->setStyleSheet(css(c.textMuted, 13));
    // Counts QString units, as limit does: 150 characters read "150/2000".
    m_counter->setText(QStringLiteral("%1/%2").arg(m_comment->toPlainText().size()).arg(kMaxComment));
    m_counter->setStyleSheet(css(c.textMuted, 12));
    m_submit->setText(m_busy ? t(QStringLiteral("public.sending")) : t(QStringLiteral("public.rejectSubmit")));
    setControlEnabled(m_submit, !m_busy);
    m_cancel->setText(t(QStringLiteral("common.cancel")));
    // Three lines of text and the field's own frame and margins.
    const QFontMetrics metrics(m_comment->font());
    // For example frame width 1 and document margin 4 give 2 × (1 + 4) + 8 = 18; with line spacing
    // 17 the field is 3 × 17 + 18 = 69 pixels high.
    const int frame = 2 * (m_comment->frameWidth() + static_cast<int>(m_comment->document()->documentMargin())) + 8;
    // Recomputed on every refresh, so a font changed with the theme is followed.
    m_comment->setFixedHeight(3 * metrics.lineSpacing() + frame);
}

// ----- PublicTaskCard ----------------------------------------------------------------------------------------

PublicTaskCard::PublicTaskCard(const PublicReportTask& task, QWidget* parent)
    : Panel(14, parent), m_task(task), m_id(task.id)
{
    setObjectName(QStringLiteral("publicTaskCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The header alone takes presses and keys, through this card's event filter; the details below
    // it do not toggle the card.
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("publicTaskHeader"));
    // Pressed like a button (it opens the task's entries), named by the task (see retranslate).
    setAccessibleRole(m_header, QAccessible::Button);
    m_header->setCursor(Qt::PointingHandCursor);
    // Reachable by Tab as well as by click, so a keyboard user can open the card.
    m_header->setFocusPolicy(Qt::StrongFocus);
    // Lets the focus border style sheet set in restyle be painted on a plain QWidget.
    m_header->setAttribute(Qt::WA_StyledBackground);
    m_header->installEventFilter(this);
    auto* headerColumn = new QVBoxLayout(m_header);
    headerColumn->setContentsMargins(16, 12, 16, 12);
    headerColumn->setSpacing(4);
    m_title = wrappingLabel(m_header);
    m_title->setObjectName(QStringLiteral("publicTaskTitle"));
    m_subtitle = wrappingLabel(m_header);
    m_subtitle->setObjectName(QStringLiteral("publicTaskSubtitle"));
    headerColumn->addWidget(m_title);
    headerColumn->addWidget(m_subtitle);
    column->addWidget(m_header);

    // Hidden until the card is opened; a form opened later is added at the bottom of this column.
    m_details = new QWidget(this);
    m_details->setObjectName(QStringLiteral("publicTaskDetails"));
    m_detailsColumn = new QVBoxLayout(m_details);
    m_detailsColumn->setContentsMargins(16, 0, 16, 12);
    m_detailsColumn->setSpacing(8);
    m_description = wrappingLabel(m_details);
    m_description->setObjectName(QStringLiteral("publicTaskDescription"));
    // The description can be selected with the mouse to copy it.
    m_description->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_entries = wrappingLabel(m_details);
    m_entries->setObjectName(QStringLiteral("publicTaskEntries"));
    m_openReject = new QPushButton(m_details);
    m_openReject->setObjectName(QStringLiteral("publicRejectOpen"));
    m_openReject->setCursor(Qt::PointingHandCursor);
    m_detailsColumn->addWidget(m_description);
    m_detailsColumn->addWidget(m_entries);
    m_detailsColumn->addWidget(m_openReject, 0, Qt::AlignLeft);
    column->addWidget(m_details);
    m_details->hide();

    // Hidden when empty, so no blank gap stands above the entries.
    m_description->setVisible(!task.description.isEmpty());
    // Cut, and breakable inside its words: a megabyte in one word would hold the page for seconds when opened.
    m_description->setText(wrappableText(task.description, kShownLongTextLimit));

    // The card only announces the press; its form opens when its owner calls setFormOpen.
    connect(m_openReject, &QPushButton::clicked, this, [this] { Q_EMIT rejectOpened(); });
    retranslate();
    restyle();
    connect(ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] { restyle(); });
    connect(&L10nContext::instance(), &L10nContext::languageChanged, this, [this] { retranslate(); });
}

QString PublicTaskCard::title() const
{
    return m_title->text();
}

QString PublicTaskCard::subtitle() const
{
    return m_subtitle->text();
}

QStringList PublicTaskCard::entryLines() const
{
    // An empty text gives an empty list rather than one empty line.
    return m_entries->text().isEmpty() ? QStringList() : m_entries->text().split(QLatin1Char('\n'));
}

void PublicTaskCard::setExpanded(bool expanded)
{
    // Repeating the current state is a no-op, so expandedChanged fires only on a real change.
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    m_details->setVisible(expanded);
    Q_EMIT expandedChanged(expanded);
}

void PublicTaskCard::setFormOpen(bool open, const QString& comment)
{
    // Opening an open form or closing a closed one does nothing, and the comment is then ignored.
    if (open == (m_form != nullptr))
        return;
    if (!open) {
        m_form->hide();
        // Hidden at once, deleted once control is back in the event loop, so a close called from
        // the form's own submitted or cancelled signal does not destroy it while that handler
        // runs.
        m_form->deleteLater();
        m_form = nullptr;
        m_openReject->show();
        return;
    }
    m_openReject->hide();
    m_form = new RejectForm(comment, m_details);
    // The new form starts in the card's busy state, so a send already running shows on it.
    m_form->setBusy(m_busy);
    m_detailsColumn->addWidget(m_form);
    m_form->show();
}

void PublicTaskCard::setBusy(bool busy)
{
    // Kept so a form opened later starts busy too.
    m_busy = busy;
    if (m_form)
        m_form->setBusy(busy);
}

bool PublicTaskCard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_header) {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // A release counts only inside the header, so a press dragged off it opens nothing; a
            // handled event is consumed.
            if (mouse->button() == Qt::LeftButton && m_header->rect().contains(mouse->position().toPoint())) {
                setExpanded(!m_expanded);
                return true;
            }
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Space, Return and Enter toggle the card like pressing a button.
            if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
                setExpanded(!m_expanded);
                return true;
            }
        } else if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            // Focus entering or leaving the header redraws its focus border.
            restyle();
        }
    }
    return Panel::eventFilter(watched, event);
}

void PublicTaskCard::retranslate()
{
    const QString language = l10n().language();
    m_title->setText(taskTitle(m_task));
    QString subtitle =
        duration(m_task.totalSeconds.value_or(0)) + QStringLiteral(" · ") + moneyText(m_task.earnings.value_or(0));
    // A urgency of 1 adds nothing; 1.5 adds the urgency.badge text with k = "1.5".
    const double urgency = urgencyOf(m_task);
    if (urgency != 1)
        subtitle +=
            QStringLiteral(" · ") + t(QStringLiteral("urgency.badge"), {{QStringLiteral("k"), urgencyFactor(urgency)}});
    m_subtitle->setText(subtitle);
    // Screen readers hear the title and figures together, e.g. "Logo, 2 h · 100 €".
    m_header->setAccessibleName(m_title->text() + QStringLiteral(", ") + subtitle);

    QStringList lines;
    for (const ReportEntry& entry : m_task.entries) {
        // Each entry is "start → end (duration)"; a time that does not parse is shown as it came,
        // and a missing duration as zero.
        lines << entryTime(entry.start, language) + QStringLiteral(" → ") + entryTime(entry.end, language) +
                     QStringLiteral(" (") + duration(entry.seconds.value_or(0)) + QStringLiteral(")");
    }
    m_entries->setText(lines.join(QLatin1Char('\n')));
    // No entries: the label is hidden, so no empty space is left.
    m_entries->setVisible(!lines.isEmpty());
    m_openReject->setText(t(QStringLiteral("public.rejectOpen")));
}

void PublicTaskCard::restyle()
{
    const WbColors& c = wb();
    m_title->setStyleSheet(css(c.text, 15, 600));
    m_subtitle->setStyleSheet(css(c.textMuted, 13));
    m_description->setStyleSheet(css(c.text, 14));
    m_entries->setStyleSheet(css(c.textMuted, 13));
    // A keyboard user sees which card Space opens.
    m_header->setStyleSheet(
        m_header->hasFocus() && showsFocusRing(m_header)
            ? QStringLiteral("#publicTaskHeader { border: 2px solid %1; border-radius: 14px; }").arg(c.accent.name())
            : QString());
}

} // namespace wb::public_report
