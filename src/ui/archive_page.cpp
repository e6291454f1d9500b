/*
 * Builds the archive screen, where each archived task of the live list becomes one ArchiveRow
 * card. ArchivePage rebuilds every row from scratch whenever the archivedTasks query reports an
 * update and whenever the theme or language changes, because retranslate ends in rebuild. Each
 * row's three buttons start detached coroutines: copy opens the task editor, restore unarchives
 * through the store, and remove asks for confirmation before deleting. Both kinds of action go
 * through runUserAction with the sync engine. A row's refresh reapplies its colours, texts and
 * icons, and its paintEvent draws the rounded card behind them.
 */
#include "ui/archive_page.h"

#include "ui/style/theme.h"
#include "data/store.h"
#include "data/sync_engine.h"
#include "l10n/l10n_context.h"
#include "platform/async.h"
#include "state/app_scope.h"
#include "ui/confirm_dialog.h"
#include "ui/format.h"
#include "ui/kit/page_bar.h"
#include "ui/kit/status_view.h"
#include "ui/kit/user_action.h"
#include "ui/task_editor.h"
#include "ui/widgets/back_button.h"
#include "ui/widgets/task_state_badges.h"
#include "ui/style/wb_paint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace wb {

namespace {

// The object name is what the row's style sheets and lookups match on. Turning autoDefault off
// keeps a focused button from becoming a dialog's default button.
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

// taskPrefix gets an empty code when the task has no project. When the prefix comes back empty,
// only the shown title is returned; otherwise the result is "prefix: title", such as "WEB-12: Fix
// the form".
QString displayTitle(const Task& task)
{
    const QString prefix = taskPrefix(task.projectCode.value_or(QString()), task.number);
    const QString title = shownText(task.title);
    return prefix.isEmpty() ? title : prefix + QStringLiteral(": ") + title;
}

ArchiveRow::ArchiveRow(AppScope& scope, Task task, QWidget* parent)
    : QFrame(parent), m_scope(scope), m_task(std::move(task))
{
    setObjectName(QStringLiteral("archiveRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 12, 14);
    row->setSpacing(12);

    auto* col = new QVBoxLayout;
    col->setSpacing(6);
    m_title = new QLabel(displayTitle(m_task), this);
    m_title->setObjectName(QStringLiteral("archiveTitle"));
    m_title->setWordWrap(true);
    m_title->setFont(wbFont(15, QFont::DemiBold));
    col->addWidget(m_title);
    // The badges widget is added only when the task carries a paid or a rejected time.
    if (m_task.paidAt || m_task.rejectedAt)
        col->addWidget(new TaskStateBadges(m_task, this));
    // No label is made for an empty description, so m_description stays null, and refresh checks
    // for that.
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
    // Stretch 1 gives the text column all spare width, while the buttons keep their size hint.
    row->addLayout(col, 1);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(2);
    m_copy = actionButton("archiveCopy", this);
    actions->addWidget(m_copy);
    // A paid task gets no restore button, so m_restore stays null, and both the connect below and
    // refresh test it first.
    if (!m_task.paidAt) {
        m_restore = actionButton("archiveRestore", this);
        actions->addWidget(m_restore);
    }
    m_delete = actionButton("archiveDelete", this);
    actions->addWidget(m_delete);
    row->addLayout(actions);

    // detach starts the coroutine without waiting for it, so the click handler returns at once.
    connect(m_copy, &QPushButton::clicked, this, [this] { detach(copy()); });
    if (m_restore)
        connect(m_restore, &QPushButton::clicked, this, [this] { detach(restore()); });
    connect(m_delete, &QPushButton::clicked, this, [this] { detach(remove()); });

    // The first refresh call fills the texts and icons that the constructor left empty; later
    // calls come from theme or language changes.
    followThemeAndLanguage(this, [this] { refresh(); });
    refresh();
}

QString ArchiveRow::factsText(const Task& task)
{
    const L10n& l10n = L10nContext::instance().l10n();
    // The duration is formatted by the current L10n. The archive time is added only when
    // archivedAt is set; it is shown in local time and joined with " · ", as in "… · … 2024-03-05
    // 14:07".
    QString text = t(QStringLiteral("archive.total"), {{QStringLiteral("d"), l10n.duration(task.totalSeconds)}});
    if (task.archivedAt) {
        const QString at = task.archivedAt->toDateTime().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        text += QStringLiteral(" · ") + t(QStringLiteral("archive.archivedAt"), {{QStringLiteral("d"), at}});
    }
    return text;
}

QCoro::Task<> ArchiveRow::copy()
{
    // The editor gets std::nullopt together with the archived task, and the button that starts
    // this is labelled with the task.clone text.
    auto editing = TaskEditor::open(m_scope, std::nullopt, m_task);
    co_await editing;
}

QCoro::Task<> ArchiveRow::restore()
{
    // unarchiveTask goes through runUserAction with the sync engine. Once the live list changes,
    // this row is dropped by the page's rebuild.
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
    // A cancelled dialog ends the coroutine without touching the store.
    if (!yes)
        co_return;
    auto deleting = runUserAction(scope.syncEngine(), scope.store().deleteTask(task));
    co_await deleting;
}

// Reads the current theme's colours and the current language's texts, so the same method serves
// both construction and every later change.
void ArchiveRow::refresh()
{
    const WbColors& c = wb();
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(c.text.name()));
    const QString muted = QStringLiteral("color: %1;").arg(c.textMuted.name());
    if (m_description)
        m_description->setStyleSheet(muted);
    m_facts->setStyleSheet(muted);
    m_facts->setText(factsText(m_task));

    m_copy->setText(t(QStringLiteral("task.clone")));
    m_copy->setIcon(tintedIcon(u"copy", c.accentText));
    if (m_restore) {
        m_restore->setText(t(QStringLiteral("archive.restore")));
        m_restore->setIcon(tintedIcon(u"unarchive", c.accentText));
    }
    m_delete->setText(t(QStringLiteral("common.delete")));
    m_delete->setIcon(tintedIcon(u"trash", c.danger));
    m_delete->setStyleSheet(QStringLiteral("QPushButton { color: %1; } QPushButton:hover, QPushButton:pressed "
                                           "{ background-color: %2; }")
                                .arg(c.danger.name(), c.dangerBg.name()));
    // The card's border and fill are drawn in paintEvent from the theme, so a repaint is needed
    // for them to follow the new colours.
    update();
}

void ArchiveRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(wb().border, 1));
    p.setBrush(wb().surface);
    // The half-pixel inset puts the 1-pixel antialiased border on pixel centres, so it is not
    // clipped at the widget's edges.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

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
    // A resizable widget makes the list follow the viewport's width; with no horizontal bar, the
    // word-wrapped labels wrap instead of scrolling.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("archiveList"));
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(20, 16, 20, 20);
    m_listLayout->setSpacing(10);
    m_scroll->setWidget(m_list);
    // The StatusView switches between this scroll area and its empty and error labels.
    m_body->addContent(m_scroll);
    col->addWidget(m_body, 1);

    // Each update of the archived-tasks query rebuilds the whole list.
    connect(m_scope.archivedTasks(), &LiveQueryBase::updated, this, [this] { rebuild(); });
    followThemeAndLanguage(this, [this] { retranslate(); });
    // retranslate ends in rebuild, so this call also builds the first list.
    retranslate();
}

QList<ArchiveRow*> ArchivePage::rows() const
{
    // Rows are added to m_list in list order, so its direct children come back in that order. Rows
    // being removed are unparented first, so they never appear here.
    return m_list->findChildren<ArchiveRow*>(QString(), Qt::FindDirectChildrenOnly);
}

void ArchivePage::retranslate()
{
    const WbColors& c = wb();
    m_body->emptyLabel()->setStyleSheet(QStringLiteral("color: %1;").arg(c.textMuted.name()));
    m_body->errorLabel()->setStyleSheet(QStringLiteral("color: %1;").arg(c.text.name()));
    m_list->setStyleSheet(QStringLiteral("#archiveList { background-color: %1; }").arg(c.bg.name()));
    rebuild();
}

void ArchivePage::rebuild()
{
    LiveQuery<Task>* list = m_scope.archivedTasks();
    // When showListsState returns false, the existing rows and layout are left as they are.
    if (!m_body->showListsState({list}))
        return;
    // Rebuilt from the list each time; the rows' actions never touch their row after their first wait, so a
    // row may go while its dialog is still open.
    for (ArchiveRow* row : rows()) {
        // hide removes the row from view at once. deleteLater is used because a row's own click
        // handler may still be on the stack. Unparenting takes the row out of m_list's children
        // before the deferred delete runs, so rows() no longer finds it.
        row->hide();
        row->deleteLater();
        row->setParent(nullptr);
    }
    // Deleting the layout items also drops the trailing stretch; the row widgets themselves were
    // already taken out above.
    while (QLayoutItem* item = m_listLayout->takeAt(0))
        delete item;
    // This is the live query's shared vector, so it is read without being copied.
    const auto tasks = list->rows();
    if (tasks->empty()) {
        m_body->showEmpty(t(QStringLiteral("archive.empty")));
        return;
    }
    for (const Task& task : *tasks)
        m_listLayout->addWidget(new ArchiveRow(m_scope, task, m_list));
    // The stretch keeps the rows packed at the top when together they are shorter than the
    // viewport.
    m_listLayout->addStretch(1);
    m_body->showContent();
}

} // namespace wb
