/*
 * Stacks a loading page with an indeterminate bar, an error label, an empty label and any content
 * pages, showing one at a time. Every show call goes through showPage, which records the state and
 * gives only the shown page a Preferred size policy, so the hidden ones stop counting toward the
 * stack's size. showListsState turns the state of several live queries into loading, an error or
 * nothing new, and errorText reads the label only while the error page is up.
 */
#include "ui/kit/status_view.h"

#include "ui/kit/error_text.h"

#include "data/app_db.h"
#include "l10n/l10n_context.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace wb {

StatusView::StatusView(const QString& name, QWidget* parent) : QStackedWidget(parent)
{
    setObjectName(name);
    m_loading = new QWidget(this);
    auto* box = new QVBoxLayout(m_loading);
    m_progress = new QProgressBar(m_loading);
    m_progress->setObjectName(name + QStringLiteral("Progress"));
    m_progress->setRange(0, 0);
    m_progress->setFixedWidth(160);
    box->addWidget(m_progress, 0, Qt::AlignCenter);
    addWidget(m_loading);

    m_error = new QLabel(this);
    m_error->setObjectName(name + QStringLiteral("Error"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    addWidget(m_error);

    m_empty = new QLabel(this);
    m_empty->setObjectName(name + QStringLiteral("Empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    addWidget(m_empty);

    // The view starts in the loading state, so a screen shows progress before its data arrives.
    showPage(m_loading, State::loading);
}

void StatusView::addContent(QWidget* page)
{
    addWidget(page);
    // Only the first page added is remembered; later pages never replace it as the default.
    if (!m_firstContent)
        m_firstContent = page;
    // A page added while another is shown gets Ignored at once, so it does not enlarge the stack
    // before the next showPage.
    if (currentWidget() != page)
        page->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

void StatusView::showLoading()
{
    showPage(m_loading, State::loading);
}

void StatusView::showError(const QString& text)
{
    m_error->setText(text);
    showPage(m_error, State::error);
}

void StatusView::showEmpty(const QString& text)
{
    m_empty->setText(text);
    showPage(m_empty, State::empty);
}

void StatusView::showContent(QWidget* page)
{
    // A null page falls back to the first content page; with no content added, nothing changes.
    QWidget* shown = page ? page : m_firstContent;
    if (shown)
        showPage(shown, State::content);
}

bool StatusView::showListsState(std::initializer_list<const LiveQueryBase*> lists)
{
    for (const LiveQueryBase* list : lists) {
        // Lists are checked in order and the first unfinished one decides: with {a, b}, where a
        // has rows and b is still loading, loading shows and the answer is false.
        if (list->hasError()) {
            // A sentence in the interface language; the database's own words go to the log.
            showError(list->failure() ? wb::errorText(list->failure())
                                      : L10nContext::instance().t(QStringLiteral("error.unexpected")));
            return false;
        }
        if (!list->hasValue()) {
            showLoading();
            return false;
        }
    }
    return true;
}

QString StatusView::errorText() const
{
    // The label keeps an old error's text, but it is returned only while the error page is the
    // current state.
    return m_state == State::error ? m_error->text() : QString();
}

void StatusView::showPage(QWidget* page, State state)
{
    m_state = state;
    // A stacked widget is as large as its largest page; only the shown one should count.
    for (int i = 0; i < count(); ++i) {
        QWidget* w = widget(i);
        const QSizePolicy::Policy policy = w == page ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        w->setSizePolicy(policy, policy);
    }
    setCurrentWidget(page);
}

} // namespace wb
