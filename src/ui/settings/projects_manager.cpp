/*
 * Builds the dialog in which one client's projects are renamed, recoded, recoloured, deleted and
 * added, along with the code rules and the in-place editors it uses. ProjectsManager listens to
 * the scope's live project list, and rebuild() keeps one ProjectRow per project of the client,
 * reusing rows by uuid. A row's editors and buttons call back through the Actions the manager gave
 * it. The manager updates the row's local copy first, then writes the change to the store through
 * runUserAction, and writeChange puts the changed fields back if the write fails. Every coroutine
 * that waits holds a WorkGuard and reaches the dialog after the wait only through it.
 */
#include "ui/settings/projects_manager.h"

#include "data/store.h"
#include "data/sync_engine.h"
#include "l10n/l10n_context.h"
#include "platform/async.h"
#include "state/app_scope.h"
#include "ui/kit/confirm_dialog.h"
#include "ui/kit/user_action.h"
#include "ui/kit/work_guard.h"
#include "ui/kit/shell.h"
#include "ui/style/theme.h"
#include "ui/style/wb_paint.h"
#include "ui/controls/color_palette.h"
#include "ui/controls/outside_press.h"
#include "ui/controls/wb_icon_button.h"
#include "ui/controls/whole_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace wb {

namespace {

// The colour the add row's palette starts with, and returns to after each project is added.
const QString kFirstColor = QStringLiteral("#64748b");

// Only ASCII letters count, matching the A to Z pattern of validateCode; the validator drops
// letters of other scripts, digits and signs.
bool isCodeLetter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

// Puts back into a row's copy only the fields this change set, taking them from the project as it
// was before the write; a field that another change edited meanwhile keeps its newer value.
void restoreFields(Project& row, const Project& before, const ProjectChange& change)
{
    if (change.name)
        row.name = before.name;
    if (change.code)
        row.code = before.code;
    if (change.color)
        row.color = before.color;
}

} // namespace

// Example: " abcdefg " becomes "ABCDE". The cut comes after upper-casing, and its length is the
// validator's kMaxLength.
QString normalizeCode(const QString& text)
{
    return text.trimmed().toUpper().left(ProjectCodeValidator::kMaxLength);
}

// The pattern is matched against the normalised text, so case and surrounding spaces never make a
// code invalid. An empty code passes, which lets a project have no code or lose it. The answer is
// a translation key, which each caller translates.
std::optional<QString> validateCode(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Z]{2,5}$"));
    const QString code = normalizeCode(text);
    if (code.isEmpty() || pattern.match(code).hasMatch())
        return std::nullopt;
    return QStringLiteral("projects.codeError");
}

// Rebuilds the input from its letters only, stopping at kMaxLength, and puts the cursor where it
// now stands among the kept letters. Example: "AB1C" with the cursor at 3 keeps "ABC"; the letters
// left of the cursor are A and B, so the cursor goes to 2.
QValidator::State ProjectCodeValidator::validate(QString& input, int& pos) const
{
    QString kept;
    int keptPos = 0;
    for (int i = 0; i < input.size(); ++i) {
        if (!isCodeLetter(input[i]))
            continue;
        if (kept.size() < kMaxLength)
            kept.append(input[i]);
        // Counted only for letters left of the old cursor; once the text is full, further letters
        // before the cursor leave keptPos at the full length.
        if (i < pos)
            keptPos = static_cast<int>(kept.size());
    }
    input = kept;
    // keptPos never exceeds kept.size(), so the min only holds the cursor inside the new text.
    pos = std::min(keptPos, static_cast<int>(kept.size()));
    // Every letters-only text of up to five is acceptable as typed; whether it makes a valid code is decided
    // on commit, so Enter still reaches the commit of a one-letter code and gets its message.
    return Acceptable;
}

// Enter and a press outside the field both go through commit(), so the same text can reach the
// callback twice; the manager's update methods compare it with the row's copy and drop the repeat.
InlineEditor::InlineEditor(QString value, Commit commit, bool muted, QWidget* parent)
    : QLineEdit(parent), m_value(std::move(value)), m_commit(std::move(commit)), m_muted(muted)
{
    setFrame(false);
    holdWholeText(this);
    setText(m_value);
    // The cursor goes to the start, so a long value shows its beginning rather than its end.
    setCursorPosition(0);
    connect(this, &QLineEdit::returnPressed, this, [this] { this->commit(); });
    new OutsidePressWatcher(this, [this] { this->commit(); });
    // restyle() runs now and again on every theme or language change.
    followThemeAndLanguage(this, [this] { restyle(); });
    restyle();
}

// Called on each list delivery. The text is replaced only when the value itself changed and the
// field does not already show it. So text being typed, and its cursor, survive a delivery of the
// same value, and a delivery that echoes what was just typed leaves the cursor where it is.
void InlineEditor::setValue(const QString& value)
{
    if (value == m_value)
        return;
    m_value = value;
    if (text() != value) {
        setText(value);
        setCursorPosition(0);
    }
}

// Passes the raw text; trimming and normalising are left to the callback.
void InlineEditor::commit()
{
    if (m_commit)
        m_commit(text());
}

// Muted editors, used for the code, draw in the muted text colour. The transparent bottom border
// in the resting state has the same width as the focused accent line, so gaining focus does not
// shift the text.
void InlineEditor::restyle()
{
    const WbColors& c = wb();
    setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1; border: none; border-bottom: 1px "
                                 "solid transparent; border-radius: 0; padding: 1px 2px; }"
                                 "QLineEdit:focus { border: none; border-bottom: 1px solid %2; padding: 1px 2px; }")
                      .arg(m_muted ? c.textMuted.name() : c.text.name(), c.accent.name()));
}

NameInline::NameInline(QString value, Commit commit, QWidget* parent)
    : InlineEditor(std::move(value), std::move(commit), false, parent)
{
    setObjectName(QStringLiteral("projectName"));
    setFont(wbFont(15, QFont::DemiBold));
    // The hint is the field's only label, so it is its name too.
    const auto hint = [this] {
        setPlaceholderText(t(QStringLiteral("projects.namePlaceholder")));
        setAccessibleName(placeholderText());
    };
    // Rerun on every theme or language change so the hint and the accessible name follow the
    // language; the call below sets them for the start.
    followThemeAndLanguage(this, hint);
    hint();
}

CodeInline::CodeInline(QString value, Commit commit, QWidget* parent)
    : InlineEditor(std::move(value), std::move(commit), true, parent)
{
    setObjectName(QStringLiteral("projectCode"));
    setFont(wbFont(12, QFont::DemiBold));
    setFixedWidth(kWidth);
    // The validator is parented to the field, so it is deleted with it; it trims what is typed or
    // pasted into the field.
    setValidator(new ProjectCodeValidator(this));
    // An empty code would leave nothing to click on.
    setPlaceholderText(QStringLiteral("CODE"));
    setAccessibleName(placeholderText());
}

ProjectColorSquare::ProjectColorSquare(QString color, QWidget* parent)
    : QAbstractButton(parent), m_color(std::move(color))
{
    setObjectName(QStringLiteral("projectColor"));
    setCursor(Qt::PointingHandCursor);
    // Tab focus only, so a click opens the colour choice without moving the focus ring onto the
    // square.
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(kSide, kSide);
    // The square says nothing but its colour: its tooltip is its name.
    followThemeAndLanguage(this, [this] {
        setToolTip(t(QStringLiteral("projects.changeColor")));
        setAccessibleName(toolTip());
        // update() repaints the focus ring, which is drawn in the theme's accent.
        update();
    });
    // The same texts are set directly for the start, as NameInline does with its hint.
    setToolTip(t(QStringLiteral("projects.changeColor")));
    setAccessibleName(toolTip());
}

// Skips the repaint when the colour did not change, which is the case for each delivery that did
// not touch it.
void ProjectColorSquare::setColor(const QString& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void ProjectColorSquare::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The fill is inset by 2 pixels, so on the 22-pixel square it is an 18 by 18 box. The focus
    // ring is inset by 1, drawn with a 2-pixel pen and a radius one larger, and sits in the margin
    // this leaves around the fill.
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    p.setPen(Qt::NoPen);
    p.setBrush(recordColor(m_color));
    p.drawRoundedRect(box, 5, 5);
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(wb().accent, 2));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
}

// Lays out the colour square, the name above the code, and the delete button in one line. Every
// control calls back through its matching action, and an action left empty makes its control do
// nothing.
ProjectRow::ProjectRow(Project project, Actions actions, QWidget* parent)
    : QWidget(parent), m_project(std::move(project))
{
    setObjectName(QStringLiteral("projectRow"));
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(12);

    m_color = new ProjectColorSquare(m_project.color, this);
    line->addWidget(m_color, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    // The editors call back with the row, never with a project captured here: the row's copy is newer.
    m_name = new NameInline(
        m_project.name,
        [this, rename = actions.rename](const QString& text) {
            if (rename)
                rename(this, text);
        },
        this);
    m_code = new CodeInline(
        m_project.code,
        [this, recode = actions.recode](const QString& text) {
            if (recode)
                recode(this, text);
        },
        this);
    texts->addWidget(m_name);
    texts->addWidget(m_code);
    // Stretch 1 gives the texts all the width that the square and the button leave.
    line->addLayout(texts, 1);

    auto* remove = new WbIconButton(wbIcon(u"trash"), translated("common.delete"), this);
    remove->setObjectName(QStringLiteral("projectDelete"));
    remove->setIconPixelSize(15);
    remove->setDanger(true);
    m_delete = remove;
    line->addWidget(remove, 0, Qt::AlignVCenter);

    connect(m_color, &QAbstractButton::clicked, this, [this, pick = actions.pickColor] {
        if (pick)
            pick(this);
    });
    connect(m_delete, &QAbstractButton::clicked, this, [this, removeProject = actions.remove] {
        if (removeProject)
            removeProject(this);
    });
}

// Replaces the row's copy with the list's and hands each field to its control. Each control
// ignores a value it already has, so unchanged fields keep what the user is typing.
void ProjectRow::setProject(Project project)
{
    m_project = std::move(project);
    m_color->setColor(m_project.color);
    m_name->setValue(m_project.name);
    m_code->setValue(m_project.code);
}

// Tapping a circle closes the dialog at once with that colour as its answer; Cancel closes it with
// no answer.
ProjectColorDialog::ProjectColorDialog(const QString& current, QWidget* parent)
    : DialogCard(translated("projects.color"), kBodyWidth, parent)
{
    setObjectName(QStringLiteral("projectColorDialog"));
    m_palette = new ColorPalette(projectPalette(), kDiameter, 12, bodyWidget());
    m_palette->setObjectName(QStringLiteral("projectColorPalette"));
    // Rings the project's current colour.
    m_palette->setChosen(current);
    body()->addWidget(m_palette);
    connect(m_palette, &ColorPalette::colorTapped, this, [this](const QString& color) { finish(color); });
    QPushButton* cancel =
        addAction(translated("common.cancel"), ActionKind::text, QStringLiteral("projectColorCancel"));
    connect(cancel, &QPushButton::clicked, this, [this] { finish(); });
}

// Without a shell nothing is shown and nothing is chosen. An invalid or empty answer, as on
// dismissal, also gives none.
QCoro::Task<std::optional<QString>> ProjectColorDialog::pick(QString current)
{
    Shell* shell = Shell::current();
    if (!shell)
        co_return std::nullopt;
    auto shown = shell->showDialog(new ProjectColorDialog(current));
    const QVariant answer = co_await shown;
    if (!answer.isValid() || answer.toString().isEmpty())
        co_return std::nullopt;
    co_return answer.toString();
}

// The title is a function of the captured name, so it can be rebuilt in the current language. The
// name is copied when the base is built, which happens before the employer is moved into
// m_employer.
ProjectsManager::ProjectsManager(AppScope& scope, Employer employer, QWidget* parent)
    : DialogCard(WbText([name = employer.name]() -> QString {
                     return t(QStringLiteral("filter.projects")) + QStringLiteral(" · ") + name;
                 }),
                 kBodyWidth, parent),
      m_scope(scope), m_employer(std::move(employer)), m_chosenColor(kFirstColor)
{
    setObjectName(QStringLiteral("projectsManager"));

    m_rowsBox = new QWidget(bodyWidget());
    m_rowsBox->setObjectName(QStringLiteral("projectsRows"));
    m_rowsLayout = new QVBoxLayout(m_rowsBox);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(2);
    body()->addWidget(m_rowsBox);

    // Hidden until rebuild() finds the client has no projects.
    m_empty = new QLabel(bodyWidget());
    m_empty->setObjectName(QStringLiteral("projectsEmpty"));
    m_empty->setWordWrap(true);
    m_empty->setFont(wbFont(14));
    m_empty->hide();
    body()->addWidget(m_empty);

    m_divider = new QWidget(bodyWidget());
    m_divider->setObjectName(QStringLiteral("projectsDivider"));
    m_divider->setFixedHeight(1);
    m_divider->setAttribute(Qt::WA_StyledBackground);
    body()->addWidget(m_divider);

    // This palette chooses the colour of the project about to be created, held in m_chosenColor;
    // it never touches existing projects.
    m_palette = new ColorPalette(projectPalette(), 22, 8, bodyWidget());
    m_palette->setObjectName(QStringLiteral("projectsPalette"));
    m_palette->setChosen(m_chosenColor);
    body()->addWidget(m_palette);
    connect(m_palette, &ColorPalette::colorTapped, this, [this](const QString& color) { setChosenColor(color); });

    auto* addRow = new QHBoxLayout;
    addRow->setSpacing(8);
    m_addCode = new QLineEdit(bodyWidget());
    m_addCode->setObjectName(QStringLiteral("projectsAddCode"));
    m_addCode->setFixedWidth(CodeInline::kWidth);
    // The code is Latin letters in every language, so its label is too.
    m_addCode->setPlaceholderText(QStringLiteral("CODE"));
    m_addCode->setAccessibleName(m_addCode->placeholderText());
    m_addCode->setValidator(new ProjectCodeValidator(m_addCode));
    m_addName = new QLineEdit(bodyWidget());
    m_addName->setObjectName(QStringLiteral("projectsAddName"));
    m_addButton = new QPushButton(QStringLiteral("+"), bodyWidget());
    m_addButton->setObjectName(QStringLiteral("projectsAdd"));
    m_addButton->setProperty("kind", QStringLiteral("filled"));
    // Not an auto default, so the button never becomes the default button when it gets the focus.
    m_addButton->setAutoDefault(false);
    m_addButton->setCursor(Qt::PointingHandCursor);
    // A bare sign reads small at the label size of the other buttons.
    m_addButton->setStyleSheet(
        QStringLiteral("QPushButton { font-size: 20px; padding: 9px 17px; } QPushButton:focus { padding: 8px 16px; }"));
    addRow->addWidget(m_addCode);
    addRow->addWidget(m_addName, 1);
    addRow->addWidget(m_addButton);
    body()->addLayout(addRow);
    // Any edit of the code clears its error; setAddError does nothing when there is none.
    connect(m_addCode, &QLineEdit::textChanged, this, [this] { setAddError(std::nullopt); });
    // add() runs detached; its m_adding flag, not the button, stops a second add.
    connect(m_addButton, &QPushButton::clicked, this, [this] { detach(add()); });

    m_error = new InlineMessage(QStringLiteral("projectsAddError"), InlineMessage::Tone::danger, bodyWidget());
    m_error->setFont(wbFont(13));
    body()->addWidget(m_error);
    body()->addStretch(1);

    QPushButton* close = addAction(translated("common.close"), ActionKind::text, QStringLiteral("projectsClose"));
    connect(close, &QPushButton::clicked, this, [this] { finish(); });

    // Each delivery of the live list rebuilds the rows in place.
    connect(m_scope.projects(), &LiveQueryBase::updated, this, [this] { rebuild(); });
    followThemeAndLanguage(this, [this] { restyle(); });
    restyle();
    // Builds the rows from what the list already holds, if it holds anything yet.
    rebuild();
}

QCoro::Task<> ProjectsManager::open(AppScope& scope, Employer employer)
{
    Shell* shell = Shell::current();
    if (!shell)
        co_return;
    auto shown = shell->showDialog(new ProjectsManager(scope, std::move(employer)));
    co_await shown;
}

// Walks the layout rather than m_rows, whose hash has no order; rebuild() keeps the layout in the
// list's order.
QList<ProjectRow*> ProjectsManager::rows() const
{
    QList<ProjectRow*> ordered;
    for (int i = 0; i < m_rowsLayout->count(); ++i) {
        if (auto* row = qobject_cast<ProjectRow*>(m_rowsLayout->itemAt(i)->widget()))
            ordered.append(row);
    }
    return ordered;
}

void ProjectsManager::rebuild()
{
    LiveQuery<Project>* list = m_scope.projects();
    // Before the first delivery nothing changes, so the rows box and the empty label keep their
    // state.
    if (!list->hasValue())
        return;
    const auto projects = list->rows();

    // Rows are kept by project, so an editor's typed text and its focus live through every delivery of the
    // list; only the rows of projects that left the client's list go.
    QList<ProjectRow*> ordered;
    QHash<QString, ProjectRow*> kept;
    for (const Project& project : *projects) {
        // Only this client's projects are taken; a uuid seen twice keeps its first place and its
        // one row.
        if (project.employerUuid != m_employer.uuid || kept.contains(project.uuid))
            continue;
        // take() removes a reused row from m_rows, so what is left there afterwards is exactly the
        // rows whose projects are no longer in the list.
        ProjectRow* row = m_rows.take(project.uuid);
        if (row) {
            row->setProject(project);
        } else {
            ProjectRow::Actions actions;
            // The actions take the row as an argument and read the uuid from it at call time,
            // since one row lasts through many deliveries.
            actions.rename = [this](ProjectRow* r, const QString& text) { updateName(r, text); };
            actions.recode = [this](ProjectRow* r, const QString& text) { updateCode(r, text); };
            actions.pickColor = [this](ProjectRow* r) { detach(pickColor(r->project().uuid)); };
            actions.remove = [this](ProjectRow* r) { detach(deleteProject(r->project().uuid)); };
            row = new ProjectRow(project, std::move(actions), m_rowsBox);
        }
        kept.insert(project.uuid, row);
        ordered.append(row);
    }
    // Each row that left is removed from the layout and hidden at once, then deleted later, since
    // a click of that row may still be in progress.
    for (ProjectRow* gone : std::as_const(m_rows)) {
        m_rowsLayout->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    m_rows = std::move(kept);

    // Only rows not already in their place are moved. A new row is in no layout, so indexOf gives
    // -1 and it is inserted and shown. Example: layout [A, B], list [B, A]: at 0, B is at 1 and
    // moves to 0, giving [B, A]; at 1, A is already there.
    for (int i = 0; i < ordered.size(); ++i) {
        ProjectRow* row = ordered[i];
        if (m_rowsLayout->indexOf(row) == i)
            continue;
        m_rowsLayout->removeWidget(row);
        m_rowsLayout->insertWidget(i, row);
        row->show();
    }
    // With no rows the box is hidden and the empty text is shown instead.
    m_rowsBox->setVisible(!ordered.isEmpty());
    m_empty->setVisible(ordered.isEmpty());
    updateGeometry();
}

// Called on every theme or language change, so the texts set here follow the language. The add
// error is kept as a key, which lets it be translated again into the new language.
void ProjectsManager::restyle()
{
    const WbColors& c = wb();
    m_empty->setText(t(QStringLiteral("projects.empty")));
    m_empty->setStyleSheet(QStringLiteral("color: %1;").arg(c.textMuted.name()));
    m_divider->setStyleSheet(QStringLiteral("#projectsDivider { background-color: %1; }").arg(c.border.name()));
    m_addName->setPlaceholderText(t(QStringLiteral("projects.namePlaceholder")));
    m_addName->setAccessibleName(m_addName->placeholderText());
    if (m_addError)
        m_error->setText(t(*m_addError));
}

// Also called after a successful add, to go back to the first colour.
void ProjectsManager::setChosenColor(const QString& color)
{
    m_chosenColor = color;
    m_palette->setChosen(color);
}

// Keeps the key, not the text, and skips an unchanged key, so typing in a field with no error does
// no work. updateGeometry lets the dialog grow or shrink with the message.
void ProjectsManager::setAddError(std::optional<QString> key)
{
    if (key == m_addError)
        return;
    m_addError = std::move(key);
    m_error->setMessage(m_addError ? std::optional<QString>(t(*m_addError)) : std::nullopt);
    updateGeometry();
}

// Order of checks: an empty name does nothing at all, an invalid code shows its message and writes
// nothing, and only after both does the in-flight flag turn back a second tap.
QCoro::Task<> ProjectsManager::add()
{
    const QString name = m_addName->text().trimmed();
    if (name.isEmpty())
        co_return;
    // Raw text here; it is normalised when it is written.
    const QString code = m_addCode->text();
    if (std::optional<QString> error = validateCode(code)) {
        setAddError(*error);
        co_return;
    }
    // A second tap while the first one is being written would create the project twice.
    if (m_adding)
        co_return;
    m_adding = true;
    const WorkGuard guard(this);
    // The scope is taken by reference before the wait because `this` may be gone after it; from
    // then on only self, taken from the guard, is used.
    AppScope& scope = m_scope;
    auto adding = runUserAction(scope.syncEngine(),
                                scope.store().createProject(name, m_chosenColor, m_employer.uuid, normalizeCode(code)));
    const bool added = co_await adding;
    auto* self = guard.get<ProjectsManager>();
    if (!self)
        co_return;
    self->m_adding = false;
    // A failed write keeps what was typed, for another try.
    if (!added)
        co_return;
    // Clearing the code also emits textChanged, which clears the error too.
    self->m_addCode->clear();
    self->m_addName->clear();
    self->setChosenColor(kFirstColor);
    self->setAddError(std::nullopt);
}

// An empty or unchanged name is not written. The copy changes before the write, so a second commit
// of the same text, say by Enter and then an outside press, compares equal and sends nothing.
void ProjectsManager::updateName(ProjectRow* row, const QString& text)
{
    const QString name = text.trimmed();
    const Project before = row->project();
    if (name.isEmpty() || name == before.name)
        return;
    row->localCopy().name = name;
    // Only the name is set in the change; before is the project the write starts from.
    detach(writeChange(before.uuid, before, {.name = name}));
}

// Example: " ab" becomes "AB", and nothing happens if that is already the row's code. A one-letter
// result such as "A" fails validateCode and shows a snack instead of writing. An empty text gives
// an empty code, which is valid and is written.
void ProjectsManager::updateCode(ProjectRow* row, const QString& text)
{
    const QString code = normalizeCode(text);
    const Project before = row->project();
    if (code == before.code)
        return;
    if (validateCode(code)) {
        showSnack(t(QStringLiteral("projects.codeError")));
        return;
    }
    row->localCopy().code = code;
    detach(writeChange(before.uuid, before, {.code = code}));
}

// Takes the uuid, not the row, because the row may not last through the wait; a missing row ends
// the task before anything is shown.
QCoro::Task<> ProjectsManager::pickColor(QString uuid)
{
    ProjectRow* row = m_rows.value(uuid);
    if (!row)
        co_return;
    const WorkGuard guard(this);
    auto picking = ProjectColorDialog::pick(row->project().color);
    const std::optional<QString> color = co_await picking;
    auto* self = guard.get<ProjectsManager>();
    if (!self || !color)
        co_return;
    // The project may have changed or gone while the choice was open.
    row = self->m_rows.value(uuid);
    if (!row || *color == row->project().color)
        co_return;
    // before is taken after the wait, so it includes any rename made while the choice was open.
    const Project before = row->project();
    row->localCopy().color = *color;
    auto writing = self->writeChange(uuid, before, {.color = *color});
    co_await writing;
}

// Asks first, with the project's name in the question; a No, or a dialog gone during the question,
// ends the task without a write.
QCoro::Task<> ProjectsManager::deleteProject(QString uuid)
{
    ProjectRow* row = m_rows.value(uuid);
    if (!row)
        co_return;
    const WorkGuard guard(this);
    auto asking =
        ConfirmDialog::ask(t(QStringLiteral("projects.deleteConfirm"), {{QStringLiteral("name"), row->project().name}}),
                           t(QStringLiteral("common.delete")));
    const bool yes = co_await asking;
    auto* self = guard.get<ProjectsManager>();
    if (!self || !yes)
        co_return;
    // The newest copy: the soft delete writes the whole row, so an older one would undo a rename.
    row = self->m_rows.value(uuid);
    if (!row)
        co_return;
    AppScope& scope = self->m_scope;
    // The row is not removed here; it goes only when a list delivery no longer holds the project.
    auto deleting = runUserAction(scope.syncEngine(), scope.store().deleteProject(row->project()));
    co_await deleting;
}

// The guard is checked only on failure; a successful write leaves the row's copy as it is. On
// failure the row may be gone, so it is looked up again by uuid.
QCoro::Task<> ProjectsManager::writeChange(QString uuid, Project before, ProjectChange change)
{
    const WorkGuard guard(this);
    AppScope& scope = m_scope;
    auto writing = runUserAction(scope.syncEngine(), scope.store().updateProject(before, change));
    const bool written = co_await writing;
    if (written)
        co_return;
    auto* self = guard.get<ProjectsManager>();
    if (!self)
        co_return;
    if (ProjectRow* row = self->m_rows.value(uuid))
        restoreFields(row->localCopy(), before, change);
}

} // namespace wb
