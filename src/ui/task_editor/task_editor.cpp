/*
 * Builds and runs the dialog card for a task. The constructor takes the starting values from the
 * edited or copied task, builds the fields inside a scroll area and the Cancel/Save row, wires the
 * controls, and then fills every label and list through retranslate, which runs again whenever the
 * theme or language changes. The chosen employer, project, status and urgency live in members, not
 * in the combo boxes. Each list is rebuilt from those members with its signals blocked, so a
 * rebuild keeps the choice. Saving gathers the members into choices, hands them to
 * writeTaskEditorSave, and closes the dialog only after the write succeeds.
 */
#include "ui/task_editor/task_editor.h"

#include "ui/style/theme.h"
#include "data/sync_engine.h"
#include "l10n/l10n_context.h"
#include "state/app_scope.h"
#include "platform/async.h"
#include "ui/kit/confirm_dialog.h"
#include "ui/kit/format.h"
#include "ui/kit/user_action.h"
#include "ui/kit/work_guard.h"
#include "ui/kit/shell.h"
#include "ui/style/wb_paint.h"

#include "ui/controls/accessible_role.h"
#include "ui/controls/field_label.h"
#include "ui/controls/first_show_focus.h"
#include "ui/controls/wheel_guard.h"
#include "ui/controls/whole_text.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace wb {

namespace {

// An invalid or null variant, which is the data of the "none" entries, gives no uuid; any other
// data is read as its string.
std::optional<QString> uuidOf(const QVariant& data)
{
    if (!data.isValid() || data.isNull())
        return std::nullopt;
    return data.toString();
}

// Selects the first item whose data equals data. When nothing matches it falls back to the first
// entry; for the employer and project lists that is the "none" entry.
void selectData(QComboBox* box, const QVariant& data)
{
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemData(i) == data) {
            box->setCurrentIndex(i);
            return;
        }
    }
    box->setCurrentIndex(0);
}

// The inverse of uuidOf: no uuid becomes an empty QVariant, which equals the data of the "none"
// entries so that selectData finds them.
QVariant dataOf(const std::optional<QString>& uuid)
{
    return uuid ? QVariant(*uuid) : QVariant();
}

// The description field shows one to three lines and scrolls beyond that.
class DescriptionEdit : public QPlainTextEdit
{
public:
    // Tab moves the focus instead of typing a tab. fit runs on every text or block change, and
    // once here so the height is right before the first show.
    explicit DescriptionEdit(QWidget* parent = nullptr) : QPlainTextEdit(parent)
    {
        document()->setDocumentMargin(0);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setTabChangesFocus(true);
        connect(this, &QPlainTextEdit::textChanged, this, [this] { fit(); });
        connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { fit(); });
        fit();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QPlainTextEdit::resizeEvent(event);
        fit();
    }

private:
    // Counts visual lines: each block adds its laid-out line count, and at least 1 when it is not
    // laid out yet. A wrapped block of 3 lines plus one short block gives 4 lines, so the scroll
    // bar appears and the height stays at 3 lines. With a line spacing of 18 that height is 3*18 +
    // 28 + 6 = 88 px.
    void fit()
    {
        int lines = 0;
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
            lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
        setVerticalScrollBarPolicy(lines > 3 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        const int shown = std::clamp(lines, 1, 3);
        // The style's padding and border, with a little room so the last line is never clipped.
        const int height = shown * fontMetrics().lineSpacing() + 2 * 14 + 6;
        // A height change sends a resizeEvent that calls fit again. Setting the height only when
        // it differs ends that loop.
        if (height != this->height())
            setFixedHeight(height);
    }
};

// Lets the content take its natural height, scrolling only when the window is shorter.
class ContentScroll : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

    // The filter lets eventFilter see the content's layout requests and resizes.
    void setContent(QWidget* content)
    {
        setWidget(content);
        content->installEventFilter(this);
    }
    // The fields settle their heights only once styled and laid out, so the natural height is asked again then.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == widget() && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize))
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
    QSize sizeHint() const override
    {
        QWidget* content = widget();
        if (!content || !content->layout())
            return QScrollArea::sizeHint();
        // The hint under the urgency field wraps, so the natural height depends on the fixed width.
        const int width = TaskEditor::kContentWidth;
        return {width + verticalScrollBar()->sizeHint().width(), content->layout()->totalHeightForWidth(width)};
    }
};

} // namespace

// Built on the first call and kept for the program's life, so the returned reference stays valid.
const std::vector<double>& TaskEditor::standardUrgencies()
{
    static const std::vector<double> values{1.0, 1.25, 1.5, 2.0, 3.0};
    return values;
}

// The current value is added only when no standard value equals it exactly. A task at 1.75 gets 1,
// 1.25, 1.5, 1.75, 2, 3; a task at 2.0 gets the five standard values unchanged.
std::vector<double> TaskEditor::urgencyChoices(double current)
{
    std::vector<double> values = standardUrgencies();
    if (std::find(values.begin(), values.end(), current) == values.end())
        values.push_back(current);
    std::sort(values.begin(), values.end());
    return values;
}

// 1.0 reads as the "no urgency" text. Any other value gets a multiplication sign and its shortest
// number form, with ".0" added to whole numbers: 2.0 gives "×2.0" and 1.25 gives "×1.25".
QString TaskEditor::urgencyLabel(double value)
{
    if (value == 1.0)
        return t(QStringLiteral("urgency.none"));
    QString number = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!number.contains(QLatin1Char('.')) && !number.contains(QLatin1Char('e')))
        number += QStringLiteral(".0");
    return QString(QChar(0x00D7)) + number;
}

TaskEditor::TaskEditor(AppScope& scope, std::optional<Task> task, std::optional<Task> cloneFrom, QWidget* parent)
    : QWidget(parent), m_scope(scope), m_task(std::move(task)), m_cloneFrom(std::move(cloneFrom))
{
    // A given task means edit even when cloneFrom is also given. takeInitialValues and buildFields
    // both rely on this mode.
    m_mode = m_task ? Mode::edit : (m_cloneFrom ? Mode::copy : Mode::create);
    setObjectName(QStringLiteral("taskEditor"));
    // Read as a dialog named by its heading (see retranslate).
    setAccessibleRole(this, QAccessible::Dialog);
    setAttribute(Qt::WA_StyledBackground, false);

    // Initial values, once.
    const QString initialTitle = takeInitialValues();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 20);
    outer->setSpacing(16);

    m_heading = new QLabel(this);
    m_heading->setObjectName(QStringLiteral("taskEditorHeading"));
    m_heading->setFont(wbFont(20, QFont::ExtraBold));
    outer->addWidget(m_heading);

    // The stretch of 1 gives the scroll area all the spare height, so the heading and the button
    // row keep their natural sizes.
    outer->addWidget(scrolled(buildFields(initialTitle)), 1);
    outer->addLayout(buildActions());
    connectControls();

    followThemeAndLanguage(this, [this] { retranslate(); });
    // Fills the labels and all the lists for the first time; the combo boxes are empty until this
    // call.
    retranslate();
}

// Returns the starting title and sets the choice members from the edited task, or else from the
// copied one. In copy mode the title gets " copy" appended. The status is taken only in edit mode,
// so create and copy leave it empty.
QString TaskEditor::takeInitialValues()
{
    const std::optional<Task>& source = m_task ? m_task : m_cloneFrom;
    QString initialTitle;
    if (m_mode == Mode::copy)
        initialTitle = m_cloneFrom->title + QStringLiteral(" copy");
    else if (source)
        initialTitle = source->title;
    if (source) {
        m_employerUuid = source->employerUuid;
        m_projectUuid = source->projectUuid;
        m_urgency = source->urgency;
    }
    if (m_mode == Mode::edit)
        m_status = m_task->status;
    // In copy mode an employer that is no longer listed is dropped. If the lists have not loaded
    // yet, employers() is empty and the employer is dropped as well. The project check runs
    // afterwards against the employer now chosen, so a project kept under a dropped employer only
    // survives if a listed project matches both. Edit mode keeps both values as stored, and the
    // lists then show them as deleted entries.
    if (m_mode == Mode::copy) {
        const auto clients = employers();
        const auto allProjects = projects();
        if (m_employerUuid &&
            std::none_of(clients.begin(), clients.end(), [&](const Employer& e) { return e.uuid == *m_employerUuid; }))
            m_employerUuid.reset();
        if (m_projectUuid) {
            const bool keep = std::any_of(allProjects.begin(), allProjects.end(), [&](const Project& p) {
                return p.uuid == *m_projectUuid && p.employerUuid == m_employerUuid;
            });
            if (!keep)
                m_projectUuid.reset();
        }
    }
    return initialTitle;
}

// The combo boxes are created empty here; retranslate fills them.
QWidget* TaskEditor::buildFields(const QString& initialTitle)
{
    const std::optional<Task>& source = m_task ? m_task : m_cloneFrom;
    auto* content = new QWidget;
    content->setFixedWidth(kContentWidth);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);

    // Each field is named by its label, for a screen reader too.
    auto addField = [&](QLabel* label, QWidget* field) {
        label->setBuddy(field);
        col->addWidget(label);
        col->addWidget(field);
        col->addSpacing(8);
    };

    m_titleLabel = fieldLabel(content);
    m_title = new QLineEdit(content);
    focusOnFirstShow(this, [this] { return m_title; });
    holdWholeText(m_title);
    m_title->setText(initialTitle);
    m_title->setObjectName(QStringLiteral("taskEditorTitle"));
    addField(m_titleLabel, m_title);

    m_descLabel = fieldLabel(content);
    m_desc = new DescriptionEdit(content);
    m_desc->setObjectName(QStringLiteral("taskEditorDescription"));
    m_desc->setPlainText(source ? source->description : QString());
    addField(m_descLabel, m_desc);

    m_employerLabel = fieldLabel(content);
    m_employer = new QComboBox(content);
    keepWheelForFocused(m_employer);
    m_employer->setObjectName(QStringLiteral("taskEditorEmployer"));
    addField(m_employerLabel, m_employer);

    m_projectLabel = fieldLabel(content);
    m_project = new QComboBox(content);
    keepWheelForFocused(m_project);
    m_project->setObjectName(QStringLiteral("taskEditorProject"));
    addField(m_projectLabel, m_project);

    // The status field exists only for an edited task that is not paid. Otherwise m_statusField
    // and m_statusLabel stay null, and every later use checks for that.
    if (m_mode == Mode::edit && !m_task->paidAt) {
        m_statusLabel = fieldLabel(content);
        m_statusField = new QComboBox(content);
        keepWheelForFocused(m_statusField);
        m_statusField->setObjectName(QStringLiteral("taskEditorStatus"));
        addField(m_statusLabel, m_statusField);
    }

    m_urgencyLabel = fieldLabel(content);
    m_urgencyField = new QComboBox(content);
    keepWheelForFocused(m_urgencyField);
    m_urgencyField->setObjectName(QStringLiteral("taskEditorUrgency"));
    m_urgencyHint = new QLabel(content);
    m_urgencyHint->setWordWrap(true);
    m_urgencyHint->setFont(wbFont(12));
    // Caps the wrapping hint at two lines, plus 2 px.
    m_urgencyHint->setMaximumHeight(2 * QFontMetrics(m_urgencyHint->font()).lineSpacing() + 2);
    // Added by hand instead of through addField, so the hint sits directly under the field without
    // the 8 px gap.
    m_urgencyLabel->setBuddy(m_urgencyField);
    col->addWidget(m_urgencyLabel);
    col->addWidget(m_urgencyField);
    col->addWidget(m_urgencyHint);
    // The urgency of a paid or finished task is settled; what the status field now shows does not reopen it.
    m_urgencyField->setEnabled(!(m_mode == Mode::edit && (m_task->paidAt || m_task->status == TaskStatus::done)));
    return content;
}

QWidget* TaskEditor::scrolled(QWidget* content)
{
    auto* scroll = new ContentScroll(this);
    // Tab goes from control to control; the frame that scrolls them is no stop of its own (a nameless one).
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setContent(content);
    scroll->setFixedWidth(kContentWidth + 12);
    // The viewport and the content don't fill their backgrounds, so the card that paintEvent draws
    // shows through.
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return scroll;
}

QHBoxLayout* TaskEditor::buildActions()
{
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    // The leading stretch pushes both buttons to the right edge.
    actions->addStretch(1);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("taskEditorCancel"));
    m_cancel->setProperty("kind", QStringLiteral("text"));
    // autoDefault is off on both buttons so Enter doesn't press a focused button; Enter reaches
    // save only through the connections in connectControls.
    m_cancel->setAutoDefault(false);
    m_save = new QPushButton(this);
    m_save->setObjectName(QStringLiteral("taskEditorSave"));
    m_save->setProperty("kind", QStringLiteral("filled"));
    m_save->setAutoDefault(false);
    actions->addWidget(m_cancel);
    actions->addWidget(m_save);
    return actions;
}

void TaskEditor::connectControls()
{
    // Without a current shell, Cancel does nothing.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (Shell* shell = Shell::current())
            shell->closeDialog(this);
    });
    // The button, Enter in the title and both shortcuts all reach the same save. m_saveOnce turns
    // away a trigger that comes while a save is still running.
    connect(m_save, &QPushButton::clicked, this, [this] { detach(save()); });
    // As the default button of a desktop dialog: Enter in the title, Ctrl+Enter anywhere in the dialog.
    connect(m_title, &QLineEdit::returnPressed, this, [this] { detach(save()); });
    // Two combinations are needed because Return and keypad Enter are different keys, and the
    // keypad one carries KeypadModifier. With WidgetWithChildrenShortcut they fire only while the
    // focus is inside the editor.
    for (const QKeyCombination keys : {QKeyCombination(Qt::ControlModifier, Qt::Key_Return),
                                       QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(QKeySequence(keys), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { detach(save()); });
    }

    // activated comes only from the user, not from rebuilds. The employer goes through
    // chooseEmployer because a new employer can invalidate the project; project, status and
    // urgency are only stored.
    connect(m_employer, &QComboBox::activated, this,
            [this](int index) { chooseEmployer(uuidOf(m_employer->itemData(index))); });
    connect(m_project, &QComboBox::activated, this,
            [this](int index) { m_projectUuid = uuidOf(m_project->itemData(index)); });
    if (m_statusField) {
        connect(m_statusField, &QComboBox::activated, this,
                [this](int index) { m_status = static_cast<TaskStatus>(m_statusField->itemData(index).toInt()); });
    }
    connect(m_urgencyField, &QComboBox::activated, this, [this](int index) {
        const QVariant value = m_urgencyField->itemData(index);
        // An entry without data falls back to 1.0.
        m_urgency = value.isValid() ? value.toDouble() : 1.0;
    });

    // Only the client and project lists are watched; the edited task stays the copy the caller gave.
    connect(m_scope.employers(), &LiveQueryBase::updated, this, [this] {
        buildEmployerField();
        buildProjectField();
    });
    connect(m_scope.projects(), &LiveQueryBase::updated, this, [this] { buildProjectField(); });
}

// Without a current shell, no editor is made and the task completes at once.
QCoro::Task<> TaskEditor::open(AppScope& scope, std::optional<Task> task, std::optional<Task> cloneFrom)
{
    Shell* shell = Shell::current();
    if (!shell)
        co_return;
    auto* editor = new TaskEditor(scope, std::move(task), std::move(cloneFrom));
    auto shown = shell->showDialog(editor);
    co_await shown;
}

// Copies the live rows when the query has a value; before that the result is empty, just as if
// there were no employers.
std::vector<Employer> TaskEditor::employers() const
{
    LiveQuery<Employer>* list = m_scope.employers();
    return list->hasValue() ? *list->rows() : std::vector<Employer>{};
}

std::vector<Project> TaskEditor::projects() const
{
    LiveQuery<Project>* list = m_scope.projects();
    return list->hasValue() ? *list->rows() : std::vector<Project>{};
}

// The heading also becomes the dialog's accessible name. Colours are applied again here so a theme
// change reaches the labels. The lists are rebuilt last, so their "none" and "deleted" texts
// follow the language while the selection is taken again from the members.
void TaskEditor::retranslate()
{
    switch (m_mode) {
    case Mode::edit:
        m_heading->setText(t(QStringLiteral("taskModal.edit")));
        break;
    case Mode::copy:
        m_heading->setText(t(QStringLiteral("taskModal.copy")));
        break;
    case Mode::create:
        m_heading->setText(t(QStringLiteral("taskModal.new")));
        break;
    }
    setAccessibleName(m_heading->text());
    m_titleLabel->setText(t(QStringLiteral("taskModal.title")));
    m_descLabel->setText(t(QStringLiteral("taskModal.description")));
    m_employerLabel->setText(t(QStringLiteral("taskModal.employer")));
    m_projectLabel->setText(t(QStringLiteral("taskModal.project")));
    if (m_statusLabel)
        m_statusLabel->setText(t(QStringLiteral("taskModal.status")));
    m_urgencyLabel->setText(t(QStringLiteral("urgency.label")));
    m_urgencyHint->setText(t(QStringLiteral("urgency.hint")));
    m_cancel->setText(t(QStringLiteral("common.cancel")));
    m_save->setText(t(QStringLiteral("common.save")));

    const WbColors& c = wb();
    m_heading->setStyleSheet(QStringLiteral("color: %1;").arg(c.text.name()));
    const QString muted = QStringLiteral("color: %1;").arg(c.textMuted.name());
    for (QLabel* label :
         {m_titleLabel, m_descLabel, m_employerLabel, m_projectLabel, m_statusLabel, m_urgencyLabel, m_urgencyHint}) {
        if (label)
            label->setStyleSheet(muted);
    }

    buildEmployerField();
    buildProjectField();
    buildStatusField();
    buildUrgencyField();
    update();
}

// The blocker keeps the clear and the adds from emitting the box's change signals. A chosen
// employer that is missing from the list gets a "deleted" entry carrying its uuid, so the
// selection and the value that will be saved stay as they were.
void TaskEditor::buildEmployerField()
{
    const QSignalBlocker block(m_employer);
    m_employer->clear();
    m_employer->addItem(t(QStringLiteral("taskModal.noEmployer")), QVariant());
    bool listed = false;
    for (const Employer& e : employers()) {
        m_employer->addItem(shownText(e.name), e.uuid);
        listed = listed || (m_employerUuid && e.uuid == *m_employerUuid);
    }
    if (m_employerUuid && !listed)
        m_employer->addItem(t(QStringLiteral("taskModal.deletedEmployer")), *m_employerUuid);
    selectData(m_employer, dataOf(m_employerUuid));
}

// Lists only the projects of the chosen employer, as "code · name" or just the name when there is
// no code. A chosen project that is not listed shows the task's stored project name in edit mode,
// or else the "deleted" text. The box is disabled without an employer or when the employer has no
// projects, even if such an extra entry is showing.
void TaskEditor::buildProjectField()
{
    const QSignalBlocker block(m_project);
    m_project->clear();
    m_project->addItem(t(QStringLiteral("taskModal.noProject")), QVariant());
    int own = 0;
    bool listed = false;
    if (m_employerUuid) {
        for (const Project& p : projects()) {
            if (p.employerUuid != m_employerUuid)
                continue;
            ++own;
            m_project->addItem(shownText(p.code.isEmpty() ? p.name : p.code + QStringLiteral(" · ") + p.name), p.uuid);
            listed = listed || (m_projectUuid && p.uuid == *m_projectUuid);
        }
    }
    if (m_projectUuid && !listed) {
        const QString name = (m_mode == Mode::edit && m_task->projectName)
                                 ? *m_task->projectName
                                 : t(QStringLiteral("taskModal.deletedProject"));
        m_project->addItem(shownText(name), *m_projectUuid);
    }
    selectData(m_project, dataOf(m_projectUuid));
    m_project->setEnabled(m_employerUuid.has_value() && own > 0);
}

void TaskEditor::buildStatusField()
{
    if (!m_statusField)
        return;
    const QSignalBlocker block(m_statusField);
    m_statusField->clear();
    m_statusField->addItem(t(QStringLiteral("col.todo")), static_cast<int>(TaskStatus::todo));
    m_statusField->addItem(t(QStringLiteral("col.in_progress")), static_cast<int>(TaskStatus::inProgress));
    m_statusField->addItem(t(QStringLiteral("col.done")), static_cast<int>(TaskStatus::done));
    selectData(m_statusField, static_cast<int>(m_status.value_or(TaskStatus::todo)));
}

// The extra choice comes from the task's stored urgency, not from m_urgency, so the entries don't
// change while the user picks. Create mode offers only the standard values. m_urgency starts at
// that stored value or 1.0 and can only change to entries of this list, so selectData finds it.
void TaskEditor::buildUrgencyField()
{
    const QSignalBlocker block(m_urgencyField);
    m_urgencyField->clear();
    const double current = m_mode == Mode::create ? 1.0 : (m_task ? m_task->urgency : m_cloneFrom->urgency);
    for (double value : urgencyChoices(current))
        m_urgencyField->addItem(urgencyLabel(value), value);
    selectData(m_urgencyField, m_urgency);
}

// The project is kept only if a listed project has its uuid and belongs to the new employer.
// Choosing "no employer" always clears the project, because keep needs an employer.
void TaskEditor::chooseEmployer(std::optional<QString> uuid)
{
    m_employerUuid = std::move(uuid);
    if (m_projectUuid) {
        const auto all = projects();
        const bool keep = m_employerUuid && std::any_of(all.begin(), all.end(), [&](const Project& p) {
                              return p.uuid == *m_projectUuid && p.employerUuid == m_employerUuid;
                          });
        if (!keep)
            m_projectUuid.reset();
    }
    buildEmployerField();
    buildProjectField();
}

// The title is checked before entering m_saveOnce, so a blank title returns without holding up a
// later save.
QCoro::Task<> TaskEditor::save()
{
    TaskEditorChoices choices;
    choices.title = m_title->text();
    if (!canSave(choices))
        co_return;
    std::optional<SaveOnce::Pass> pass = m_saveOnce.enter();
    if (!pass)
        co_return;
    choices.description = m_desc->toPlainText();
    choices.employerUuid = m_employerUuid;
    choices.projectUuid = m_projectUuid;
    choices.urgency = m_urgency;
    choices.status = m_status;

    // The dialog may be closed (and deleted) while the save waits; the scope outlives it.
    const WorkGuard guard(this);
    // The scope is held in a local reference because this editor may be deleted during the await.
    // The employer and project lists are taken as they stand when the save starts. After a failed
    // write the dialog stays open; after a successful one it is closed only if guard still finds
    // the editor.
    AppScope& scope = m_scope;
    auto saving = runUserAction(scope.syncEngine(), writeTaskEditorSave(scope.store(), scope.tasks(), m_task,
                                                                        std::move(choices), employers(), projects()));
    const bool saved = co_await saving;
    if (!saved)
        co_return;
    if (auto* self = guard.get<TaskEditor>()) {
        if (Shell* shell = Shell::current())
            shell->closeDialog(self);
    }
}

void TaskEditor::paintEvent(QPaintEvent*)
{
    paintDialogCard(this);
}

} // namespace wb
