/*
 * Builds the two chip rows that filter the board, one by client and one by project. FilterRow owns
 * a sideways scroll area and a 52 px placeholder. rebuild() turns what a subclass answers (ready,
 * choices, caption key) and the FilterNotifier's selected uuids into a row: a caption, an
 * all-chip, one removable chip per selected uuid, and an add chip whose menu offers the rest.
 * Rebuilds follow changes to the filter, the sync engine's download flag, the theme or language,
 * and each subclass's live list, whose updates first prune selected uuids that no longer exist;
 * the project row also follows the client filter.
 */
#include "ui/board/filter_bar.h"

#include "data/sync_engine.h"

#include "ui/style/theme.h"
#include "l10n/l10n_context.h"
#include "state/app_scope.h"
#include "state/filter_notifier.h"
#include "ui/board/color_menu_item.h"
#include "ui/controls/wb_filter_chip.h"
#include "ui/style/wb_paint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>

namespace wb {

namespace {

// Shared by sizeHint and paintEvent, so the measured width and the drawn text use the same bold,
// letter-spaced font.
QFont captionFont()
{
    QFont f = wbFont(11, QFont::Bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return f;
}

} // namespace

FilterLabel::FilterLabel(QString key, QWidget* parent) : QWidget(parent), m_key(std::move(key))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    followThemeAndLanguage(this, [this] {
        updateGeometry();
        update();
    });
}

QString FilterLabel::text() const
{
    return L10nContext::instance().t(m_key).toUpper();
}

QSize FilterLabel::sizeHint() const
{
    const QFontMetrics fm(captionFont());
    // The text's advance, plus 2 px of slack and the 8 px the paint leaves clear on the right: a
    // caption 60 px wide asks for 70.
    return {fm.horizontalAdvance(text()) + 2 + 8, fm.height()};
}

void FilterLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(captionFont());
    p.setPen(wb().textMuted);
    p.drawText(rect().adjusted(0, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
}

FilterRow::FilterRow(AppScope& scope, FilterNotifier& filter, QWidget* parent)
    : QWidget(parent), m_scope(scope), m_filter(filter)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_placeholder = new QWidget(this);
    m_placeholder->setFixedHeight(52);
    outer->addWidget(m_placeholder);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    outer->addWidget(m_scroll);
    // Tab goes from chip to chip; the row is no stop of its own, and a chip that takes the focus scrolls into
    // view.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // Each focus change is checked, but only a widget inside the current chip row scrolls into
    // view, with an 8 px horizontal margin.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && m_scroll->widget() && m_scroll->widget()->isAncestorOf(now))
            m_scroll->ensureWidgetVisible(now, 8, 0);
    });
    connect(&m_filter, &FilterNotifier::changed, this, [this] { rebuild(); });
    connect(&scope.syncEngine(), &SyncEngine::downloadingChanged, this, [this] { rebuild(); });
    followThemeAndLanguage(this, [this] {
        // The inputs carry neither theme nor language, so the stored inputs are dropped; otherwise
        // rebuild would match them and keep chips with stale colours and text.
        m_builtFor.reset();
        rebuild();
    });
}

QList<WbFilterChip*> FilterRow::chips() const
{
    return m_chips;
}

QStringList FilterRow::shownInputs() const
{
    // Every not-ready or downloading state yields the same empty list, so repeated announcements
    // while loading compare equal and skip the rebuild.
    if (!ready() || m_scope.syncEngine().downloading())
        return {};
    QStringList inputs{QStringLiteral("ready")};
    for (const Choice& c : choices())
        inputs << c.uuid << c.color.name(QColor::HexArgb) << c.label;
    // Marks where the choice triples end and the selection begins: one choice plus one selected
    // uuid and no choices with four selected strings would otherwise give the same list.
    inputs << QString();
    inputs += m_filter.value();
    return inputs;
}

void FilterRow::rebuild()
{
    // A start or a sync announces the lists and the download several times over, mostly with nothing new for
    // this row: its chips stay as they are then, rather than being made again (which costs the board's start
    // a visible share and would take the keyboard focus from a chip that holds it).
    QStringList inputs = shownInputs();
    if (m_builtFor && *m_builtFor == inputs)
        return;
    m_builtFor = std::move(inputs);
    // The pointers are cleared before the old widget goes, so nothing keeps reaching chips that
    // are about to be deleted.
    m_chips.clear();
    m_all = m_add = nullptr;
    // Deleted later rather than at once, since a tap on one of these chips (which clears or
    // removes from the filter) can be what led to this rebuild.
    if (QWidget* old = m_scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }

    // Before the first download has ended, no clients only means none yet: the row waits as while loading.
    if (!ready() || m_scope.syncEngine().downloading()) {
        m_scroll->hide();
        // hideWhileLoading decides whether the row keeps its 52 px placeholder in place or
        // vanishes while loading: the client row keeps it, the project row hides.
        m_placeholder->setVisible(!hideWhileLoading());
        setVisible(!hideWhileLoading());
        return;
    }
    m_placeholder->hide();

    auto* inner = new QWidget;
    auto* row = new QHBoxLayout(inner);
    row->setContentsMargins(28, topMargin(), 28, 0);
    row->setSpacing(0);
    row->setSizeConstraint(QLayout::SetMinAndMaxSize);
    auto* caption = new FilterLabel(captionKey(), inner);
    row->addWidget(caption);
    // The caption carries its own gap; chips after it stand 6 px apart.
    bool first = true;
    auto addChip = [&](QWidget* chip) {
        if (!first)
            row->addSpacing(6);
        first = false;
        row->addWidget(chip);
    };

    const QList<Choice> all = choices();
    if (all.isEmpty()) {
        // A row that shows nothing when empty deletes the unused inner widget, which was never
        // given to the scroll area, and hides itself.
        if (!buildEmpty(row)) {
            delete inner;
            setVisible(false);
            return;
        }
    } else {
        const QStringList& set = m_filter.value();
        QSet<QString> offered;
        for (const Choice& c : all)
            offered.insert(c.uuid);

        m_all = new WbFilterChip(translated("filter.all"), inner);
        m_all->setObjectName(QStringLiteral("filterAll"));
        // The all-chip is selected only when nothing filters this axis.
        m_all->setSelected(set.isEmpty());
        m_all->setOnTap([this] { m_filter.clear(); });
        addChip(m_all);
        m_chips << m_all;

        // Selected chips follow the selection's order, not the list's; a selected uuid that is not
        // offered, such as a project of a client no longer chosen, gets no chip.
        for (const QString& uuid : set) {
            const auto it = std::find_if(all.begin(), all.end(), [&](const Choice& c) { return c.uuid == uuid; });
            if (it == all.end())
                continue;
            auto* chip = new WbFilterChip(it->label, inner);
            chip->setSelected(true);
            chip->setRemovable(true);
            chip->setDotColor(it->color);
            chip->setOnTap([this, uuid] { m_filter.remove(uuid); });
            addChip(chip);
            m_chips << chip;
        }
        const bool someUnselected =
            std::any_of(all.begin(), all.end(), [&](const Choice& c) { return !set.contains(c.uuid); });
        // The add chip appears only while at least one offered record is unselected, so once
        // everything is chosen the row ends with the last chip.
        if (someUnselected) {
            m_add = new WbFilterChip(translated("filter.add"), inner);
            m_add->setObjectName(QStringLiteral("filterAdd"));
            m_add->setDropDown(true);
            m_add->setTooltipText(translated("filter.addTitle"));
            QPointer<WbFilterChip> anchor = m_add;
            m_add->setOnTap([this, anchor] {
                QMenu* menu = buildAddMenu();
                if (anchor)
                    menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
            });
            addChip(m_add);
            m_chips << m_add;
        }
    }
    row->addStretch(1);
    m_scroll->setWidget(inner);
    // The scroll area is fixed to the content's height plus 2 px, because its vertical bar is
    // always off.
    m_scroll->setFixedHeight(inner->sizeHint().height() + 2);
    m_scroll->show();
    setVisible(true);
}

QMenu* FilterRow::buildAddMenu()
{
    auto* menu = new QMenu(this);
    // Each tap builds a fresh menu, and this attribute frees it once it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QStringList& set = m_filter.value();
    for (const Choice& c : choices()) {
        if (!set.contains(c.uuid))
            colorMenuItem(menu, c.uuid, c.color, c.label);
    }
    // The triggered action's data is read as the uuid to toggle in the filter.
    connect(menu, &QMenu::triggered, this, [this](QAction* action) { m_filter.toggle(action->data().toString()); });
    return menu;
}

EmployerFilter::EmployerFilter(AppScope& scope, QWidget* parent) : FilterRow(scope, scope.employerFilter(), parent)
{
    setObjectName(QStringLiteral("employerFilter"));
    LiveQuery<Employer>* list = scope.employers();
    // Pruning happens only on a good list, so a failed or unfinished load never empties the
    // selection; the rebuild runs either way.
    connect(list, &LiveQueryBase::updated, this, [this, list] {
        if (list->hasValue() && !list->hasError()) {
            QSet<QString> existing;
            for (const Employer& e : *list->rows())
                existing.insert(e.uuid);
            m_filter.prune(existing);
        }
        rebuild();
    });
    rebuild();
}

bool EmployerFilter::ready() const
{
    return m_scope.employers()->hasValue() && !m_scope.employers()->hasError();
}

QList<FilterRow::Choice> EmployerFilter::choices() const
{
    QList<Choice> out;
    // Dereferences the rows without a check: choices is reached only once ready() holds, through
    // rebuild or the add chip, which exists only then.
    for (const Employer& e : *m_scope.employers()->rows())
        out.push_back({e.uuid, hexColor(e.color), e.name});
    return out;
}

QString EmployerFilter::captionKey() const
{
    return QStringLiteral("filter.employers");
}

bool EmployerFilter::buildEmpty(QHBoxLayout* row)
{
    // Parented to the inner widget the layout sits on, so the hint is dropped with the chips on
    // the next rebuild.
    auto* hint = new QLabel(L10nContext::instance().t(QStringLiteral("filter.noEmployersHint")), row->parentWidget());
    hint->setObjectName(QStringLiteral("filterHint"));
    hint->setFont(wbFont(13));
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(wb().textMuted.name()));
    hint->setMinimumHeight(WbFilterChip::kMinHeight);
    row->addWidget(hint);
    return true;
}

ProjectFilter::ProjectFilter(AppScope& scope, QWidget* parent) : FilterRow(scope, scope.projectFilter(), parent)
{
    setObjectName(QStringLiteral("projectFilter"));
    LiveQuery<Project>* list = scope.projects();
    connect(list, &LiveQueryBase::updated, this, [this, list] {
        if (list->hasValue() && !list->hasError()) {
            QSet<QString> existing;
            for (const Project& p : *list->rows())
                existing.insert(p.uuid);
            m_filter.prune(existing);
        }
        rebuild();
    });
    // The offered projects follow the client selection.
    connect(&scope.employerFilter(), &FilterNotifier::changed, this, [this] { rebuild(); });
    rebuild();
}

QString ProjectFilter::projectLabel(const QString& code, const QString& name)
{
    // An empty code gives the bare name; code "WEB" and name "Website" give "WEB · Website".
    return code.isEmpty() ? name : code + QStringLiteral(" · ") + name;
}

bool ProjectFilter::ready() const
{
    return m_scope.projects()->hasValue() && !m_scope.projects()->hasError();
}

QList<FilterRow::Choice> ProjectFilter::choices() const
{
    const QStringList& clients = m_scope.employerFilter().value();
    QList<Choice> out;
    for (const Project& p : *m_scope.projects()->rows()) {
        // With clients chosen, a project stays only if it has a client and that client is among
        // them; a project with no client is then left out.
        if (!clients.isEmpty() && !(p.employerUuid && clients.contains(*p.employerUuid)))
            continue;
        out.push_back({p.uuid, hexColor(p.color), projectLabel(p.code, p.name)});
    }
    return out;
}

QString ProjectFilter::captionKey() const
{
    return QStringLiteral("filter.projects");
}

} // namespace wb
