#include "ui/archive/archive_page.h"

#include "ui/style/theme.h"
#include "data/store.h"
#include "data/sync_engine.h"
#include "l10n/l10n_context.h"
#include "platform/async.h"
#include "state/app_scope.h"
#include "ui/kit/confirm_dialog.h"
#include "ui/kit/format.h"
#include "ui/kit/page_bar.h"
#include "ui/kit/status_view.h"
#include "ui/kit/user_action.h"
#include "ui/task_editor/task_editor.h"
#include "ui/kit/back_button.h"
#include "ui/controls/task_state_badges.h"
#include "ui/style/wb_paint.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace wb {

namespace {

QPushButton* actionButton(const char* objectName, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setProperty("kind", QStringLiteral("text"));
    button->setIconSize(QSize(16, 16));
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(false);
    return button;
}

} // namespace

ArchiveRow::ArchiveRow(AppScope& scope, Task task, QWidget* parent)
    : QFrame(parent), m_scope(scope), m_task(std::move(task))
{
    setObjectName(QStringLiteral("archiveRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 12, 14);
    row->setSpacing(12);

    auto* col = new QVBoxLayout;
    col->setSpacing(6);
    m_title = new QLabel(taskTitle(m_task), this);
    m_title->setObjectName(QStringLiteral("archiveTitle"));
    m_title->setWordWrap(true);
    m_title->setFont(wbFont(15, QFont::DemiBold));
    col->addWidget(m_title);
    if (m_task.paidAt || m_task.rejectedAt)
        col->addWidget(new TaskStateBadges(m_task, this));
    if (!m_task.description.isEmpty()) {
        m_description = new QLabel(m_task.description, this);
        m_description->setObjectName(QStringLiteral("archiveDescription"));
        m_description->setWordWrap(true);
        m_description->setFont(wbFont(13));
        col->addWidget(m_description);
    }
    m_facts = new QLabel(this);
    m_facts->setObjectName(QStringLiteral("archiveFacts"));
    m_facts->setFont(wbFont(13));
    col->addWidget(m_facts);
    row->addLayout(col, 1);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(2);
    m_copy = actionButton("archiveCopy", this);
    actions->addWidget(m_copy);
    if (!m_task.paidAt) {
        m_restore = actionButton("archiveRestore", this);
        actions->addWidget(m_restore);
    }
    m_delete = actionButton("archiveDelete", this);
    actions->addWidget(m_delete);
    row->addLayout(actions);

    connect(m_copy, &QPushButton::clicked, this, [this] { detach(copy()); });
    if (m_restore)
        connect(m_restore, &QPushButton::clicked, this, [this] { detach(restore()); });
    connect(m_delete, &QPushButton::clicked, this, [this] { detach(remove()); });

    followThemeAndLanguage(this, [this] { refresh(); });
    refresh();
}

QString ArchiveRow::factsText(const Task& task)
{
    const L10n& l10n = L10nContext::instance().l10n();
    QString text = t(QStringLiteral("archive.total"), {{QStringLiteral("d"), l10n.duration(task.totalSeconds)}});
    if (task.archivedAt) {
        const QString at = task.archivedAt->toDateTime().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        text += QStringLiteral(" · ") + t(QStringLiteral("archive.archivedAt"), {{QStringLiteral("d"), at}});
    }
    return text;
}

QCoro::Task<> ArchiveRow::copy()
{
    auto editing = TaskEditor::open(m_scope, std::nullopt, m_task);
    co_await editing;
}

QCoro::Task<> ArchiveRow::restore()
{
    auto restoring = runUserAction(m_scope.syncEngine(), m_scope.store().unarchiveTask(m_task));
    co_await restoring;
}

QCoro::Task<> ArchiveRow::remove()
{
    // The row goes away with the list's next change, so nothing of it is touched after the first wait.
    AppScope& scope = m_scope;
    const Task task = m_task;
    auto asking =
        ConfirmDialog::ask(t(QStringLiteral("task.deleteConfirm"), {{QStringLiteral("title"), shownText(task.title)}}),
                           t(QStringLiteral("common.delete")));
    const bool yes = co_await asking;
    if (!yes)
        co_return;
    auto deleting = runUserAction(scope.syncEngine(), scope.store().deleteTask(task));
    co_await deleting;
}

void ArchiveRow::refresh()
{
    // Colours through palettes: a list makes rows as they scroll into view, and a style sheet per label would
    // cost a style of its own each. The delete button's danger colours come from the list's one style sheet.
    const WbColors& c = wb();
    auto colour = [](QWidget* w, const QColor& text) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::WindowText, text);
        w->setPalette(pal);
    };
    colour(m_title, c.text);
    if (m_description)
        colour(m_description, c.textMuted);
    colour(m_facts, c.textMuted);
    m_facts->setText(factsText(m_task));

    m_copy->setText(t(QStringLiteral("task.clone")));
    m_copy->setIcon(tintedIcon(u"copy", c.accentText));
    if (m_restore) {
        m_restore->setText(t(QStringLiteral("archive.restore")));
        m_restore->setIcon(tintedIcon(u"unarchive", c.accentText));
    }
    m_delete->setText(t(QStringLiteral("common.delete")));
    m_delete->setIcon(tintedIcon(u"trash", c.danger));
    update();
}

std::vector<QWidget*> ArchiveRow::focusOrder() const
{
    std::vector<QWidget*> order{m_copy};
    if (m_restore)
        order.push_back(m_restore);
    order.push_back(m_delete);
    return order;
}

void ArchiveRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintHairlineCard(p, rect(), 14);
}

namespace {

constexpr int kGap = 10;
constexpr int kSide = 20;
constexpr int kTop = 16;
constexpr int kBottom = 20;
// Rows are made this far beyond the visible part, so a short scroll finds them ready.
constexpr int kOverscan = 300;
constexpr int kFirstEstimate = 96;

// What a row's height depends on besides its width: its texts, badges and buttons.
size_t lookOf(const Task& t)
{
    return qHashMulti(0, t.title, t.description, t.paidAt.has_value(), t.rejectedAt.has_value(), t.number.value_or(-1),
                      t.projectCode.value_or(QString()), t.archivedAt.has_value());
}

// Whether a row already shows this version of its task; the record's own wire form lacks the local fields.
bool showsSame(const ArchiveRow& row, const Task& t)
{
    const Task& was = row.task();
    return was.pending == t.pending && was.earnedSeconds == t.earnedSeconds && was.toJson() == t.toJson();
}

} // namespace

ArchivePage::ArchivePage(AppScope& scope, QWidget* parent) : QWidget(parent), m_scope(scope)
{
    setObjectName(QStringLiteral("archivePage"));
    setAutoFillBackground(true);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // Leaving the archive returns to the board beneath it.
    auto* bar = new PageBar(QStringLiteral("archive"), WbText([] { return t(QStringLiteral("archive.title")); }), this);
    m_back = bar->backButton();
    col->addWidget(bar);

    m_body = new StatusView(QStringLiteral("archive"), this);
    m_scroll = new QScrollArea(m_body);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("archiveList"));
    m_scroll->setWidget(m_list);
    m_scroll->viewport()->installEventFilter(this);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeRows(); });
    m_body->addContent(m_scroll);
    col->addWidget(m_body, 1);

    connect(m_scope.archivedTasks(), &LiveQueryBase::updated, this, [this] { rebuild(); });
    followThemeAndLanguage(this, [this] { retranslate(); });
    retranslate();
}

QList<ArchiveRow*> ArchivePage::rows() const
{
    QList<ArchiveRow*> out;
    if (!m_tasks)
        return out;
    for (const Task& t : *m_tasks) {
        if (auto it = m_rows.find(t.uuid); it != m_rows.end())
            out.push_back(it->second);
    }
    return out;
}

QRect ArchivePage::rowRect(const QString& uuid) const
{
    const auto at = m_index.constFind(uuid);
    if (at == m_index.constEnd() || *at >= static_cast<int>(m_tops.size()))
        return {};
    const int next = *at + 1 < static_cast<int>(m_tops.size()) ? m_tops[*at + 1] - kGap : m_total - kBottom;
    return {kSide, m_tops[*at], std::max(1, m_list->width() - 2 * kSide), next - m_tops[*at]};
}

void ArchivePage::retranslate()
{
    const WbColors& c = wb();
    m_body->emptyLabel()->setStyleSheet(QStringLiteral("color: %1;").arg(c.textMuted.name()));
    m_body->errorLabel()->setStyleSheet(QStringLiteral("color: %1;").arg(c.text.name()));
    m_list->setStyleSheet(QStringLiteral("#archiveList { background-color: %1; }"
                                         "QPushButton#archiveDelete { color: %2; }"
                                         "QPushButton#archiveDelete:hover, QPushButton#archiveDelete:pressed "
                                         "{ background-color: %3; }")
                              .arg(c.bg.name(), c.danger.name(), c.dangerBg.name()));
    // Fonts and texts change the rows' heights.
    m_measured.clear();
    rebuild();
}

void ArchivePage::rebuild()
{
    LiveQuery<Task>* list = m_scope.archivedTasks();
    if (!m_body->showListsState({list}))
        return;
    m_tasks = list->rows();
    m_index.clear();
    m_index.reserve(static_cast<qsizetype>(m_tasks->size()));
    m_looks.clear();
    m_looks.reserve(m_tasks->size());
    for (int i = 0; i < static_cast<int>(m_tasks->size()); ++i) {
        const Task& t = (*m_tasks)[i];
        m_index.insert(t.uuid, i);
        m_looks.push_back(lookOf(t));
    }
    // A row whose task changed is made again; the others keep their widgets, and with them hover and focus.
    // The rows' actions never touch their row after their first wait, so a row may go while its dialog is open.
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        const auto at = m_index.constFind(it->first);
        if (at != m_index.constEnd() && showsSame(*it->second, (*m_tasks)[*at])) {
            ++it;
            continue;
        }
        it->second->hide();
        it->second->deleteLater();
        it = m_rows.erase(it);
    }
    for (auto it = m_measured.begin(); it != m_measured.end();) {
        if (m_index.contains(it.key()))
            ++it;
        else
            it = m_measured.erase(it);
    }
    if (m_tasks->empty()) {
        m_body->showEmpty(t(QStringLiteral("archive.empty")));
        return;
    }
    m_body->showContent();
    placeRows();
}

int ArchivePage::estimatedHeight(int width) const
{
    // The mean of some measured rows of this width.
    long sum = 0;
    int n = 0;
    for (const Measured& m : m_measured) {
        if (m.width == width) {
            sum += m.height;
            ++n;
        }
        if (n >= 32)
            break;
    }
    return n > 0 ? static_cast<int>(sum / n) : kFirstEstimate;
}

void ArchivePage::placeRows()
{
    if (!m_tasks)
        return;
    if (m_placing) {
        m_placeAgain = true;
        return;
    }
    m_placing = true;
    // Until the list has been laid out (a screen built but not shown yet) the page's own size stands in for the
    // visible part.
    QWidget* view = m_scroll->viewport();
    const bool laidOut = m_scroll->isVisible();
    const int viewWidth = laidOut ? view->width() : width();
    const int viewHeight = laidOut ? view->height() : height();
    const int width = std::max(1, viewWidth - 2 * kSide);
    const int n = static_cast<int>(m_tasks->size());
    std::vector<int> heights(n);
    QScrollBar* bar = m_scroll->verticalScrollBar();
    // The row at the top of the view stays where the user sees it while heights above it are corrected.
    int anchor = -1;
    int anchorOffset = 0;
    for (const auto& [uuid, row] : m_rows) {
        const auto at = m_index.constFind(uuid);
        if (at == m_index.constEnd() || !row->isVisible() || row->geometry().bottom() < bar->value())
            continue;
        if (anchor < 0 || *at < anchor) {
            anchor = *at;
            anchorOffset = bar->value() - row->y();
        }
    }
    int first = 0;
    int last = -1;
    // Measuring the rows that come into view can move the ones below; a few rounds settle it, and the rare
    // list that has not settled by then is placed once more from the event loop.
    bool settled = false;
    for (int round = 0; round < 4 && !settled; ++round) {
        m_placeAgain = false;
        const int estimate = estimatedHeight(width);
        m_tops.assign(n, 0);
        int y = kTop;
        for (int i = 0; i < n; ++i) {
            auto it = m_measured.constFind((*m_tasks)[i].uuid);
            heights[i] =
                it != m_measured.constEnd() && it->width == width && it->look == m_looks[i] ? it->height : estimate;
            m_tops[i] = y;
            y += heights[i] + kGap;
        }
        m_total = y - kGap + kBottom;
        m_list->setMinimumHeight(m_total);
        m_list->resize(viewWidth, std::max(m_total, viewHeight));
        if (anchor >= 0 && anchor < n && bar->value() != m_tops[anchor] + anchorOffset) {
            bar->setValue(m_tops[anchor] + anchorOffset);
            m_placeAgain = false; // this round places for the new value already
        }

        const int top = bar->value() - kOverscan;
        const int bottom = bar->value() + viewHeight + kOverscan;
        // The first row whose bottom reaches the band, the last whose top is inside it.
        first = static_cast<int>(std::upper_bound(m_tops.begin(), m_tops.end(), top) - m_tops.begin());
        while (first > 0 && m_tops[first - 1] + heights[first - 1] >= top)
            --first;
        last = static_cast<int>(std::upper_bound(m_tops.begin(), m_tops.end(), bottom) - m_tops.begin()) - 1;

        bool moved = false;
        for (int i = first; i <= last; ++i) {
            const Task& t = (*m_tasks)[i];
            ArchiveRow* row = nullptr;
            if (auto it = m_rows.find(t.uuid); it != m_rows.end()) {
                row = it->second;
            } else {
                row = new ArchiveRow(m_scope, t, m_list);
                m_rows[t.uuid] = row;
            }
            auto it = m_measured.constFind(t.uuid);
            if (it == m_measured.constEnd() || it->width != width || it->look != m_looks[i]) {
                int h = row->hasHeightForWidth() ? row->heightForWidth(width) : -1;
                if (h <= 0)
                    h = row->sizeHint().height();
                m_measured.insert(t.uuid, Measured{width, m_looks[i], h});
                if (h != heights[i])
                    moved = true;
            }
        }
        settled = !moved && !m_placeAgain;
    }

    // Rows out of view go, except the one holding the keyboard focus: it stays until the focus leaves it.
    QWidget* focus = QApplication::focusWidget();
    std::vector<ArchiveRow*> placed;
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        ArchiveRow* row = it->second;
        const auto at = m_index.constFind(it->first);
        const bool listed = at != m_index.constEnd();
        const bool near = listed && *at >= first && *at <= last;
        if (near || (listed && focus && row->isAncestorOf(focus))) {
            row->setGeometry(kSide, m_tops[*at], width, heights[*at]);
            row->show();
            ++it;
            continue;
        }
        row->hide();
        row->deleteLater();
        it = m_rows.erase(it);
    }
    // The keyboard moves through the rows in list order, whichever of them was made first.
    QWidget* previous = nullptr;
    for (int i = first; i <= last; ++i) {
        auto it = m_rows.find((*m_tasks)[i].uuid);
        if (it == m_rows.end())
            continue;
        for (QWidget* w : it->second->focusOrder()) {
            if (previous)
                QWidget::setTabOrder(previous, w);
            previous = w;
        }
    }
    m_placing = false;
    if (!settled || m_placeAgain) {
        m_placeAgain = false;
        QTimer::singleShot(0, this, [this] { placeRows(); });
    }
}

bool ArchivePage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        placeRows();
    return QWidget::eventFilter(watched, event);
}

} // namespace wb
