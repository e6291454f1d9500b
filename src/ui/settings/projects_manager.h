#pragma once

#include "models/changes.h"
#include "models/records.h"
#include "ui/kit/dialog_card.h"
#include "ui/kit/inline_message.h"

#include <QAbstractButton>
#include <QHash>
#include <QLineEdit>
#include <QList>
#include <QString>
#include <QValidator>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace wb {

class AppScope;
class ColorPalette;

// A project code as it is saved: trimmed, upper case, its first five characters.
QString normalizeCode(const QString& text);
// None for a code that is valid once normalised (empty, or two to five letters A to Z), else the key of the
// message that says why not.
std::optional<QString> validateCode(const QString& text);

// Lets only the Latin letters into a code field and at most five of them: a paste of "AB12CD" becomes "ABCD",
// one of "ABCDEFG" becomes "ABCDE", rather than the whole paste being refused.
class ProjectCodeValidator : public QValidator
{
    Q_OBJECT

public:
    static constexpr int kMaxLength = 5;

    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// A borderless field that edits one value in place. Enter commits the text; so does a pointer press elsewhere
// while the field has the focus. It shows a new value only when the value it is given changes, so what the
// user is typing survives a list that delivers the same value again.
class InlineEditor : public QLineEdit
{
    Q_OBJECT

public:
    using Commit = std::function<void(const QString& text)>;

    InlineEditor(QString value, Commit commit, bool muted, QWidget* parent = nullptr);

    const QString& value() const { return m_value; }
    void setValue(const QString& value);

private:
    void commit();
    void restyle();

    QString m_value;
    Commit m_commit;
    bool m_muted;
};

// The in-place editor of a project's name.
class NameInline : public InlineEditor
{
    Q_OBJECT

public:
    NameInline(QString value, Commit commit, QWidget* parent = nullptr);
};

// The in-place editor of a project's code: letters only, at most five.
class CodeInline : public InlineEditor
{
    Q_OBJECT

public:
    static constexpr int kWidth = 90;

    CodeInline(QString value, Commit commit, QWidget* parent = nullptr);
};

// The small square in a project's colour that opens the colour choice.
class ProjectColorSquare : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int kSide = 22;

    explicit ProjectColorSquare(QString color, QWidget* parent = nullptr);

    const QString& color() const { return m_color; }
    void setColor(const QString& color);

    QSize sizeHint() const override { return {kSide, kSide}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_color;
};

// One project of the dialog. It keeps its own copy of the project, changed at once by the row's own commits,
// so a second commit of the same text before the list delivers it sends nothing.
class ProjectRow : public QWidget
{
    Q_OBJECT

public:
    struct Actions
    {
        std::function<void(ProjectRow*, const QString&)> rename;
        std::function<void(ProjectRow*, const QString&)> recode;
        std::function<void(ProjectRow*)> pickColor;
        std::function<void(ProjectRow*)> remove;
    };

    ProjectRow(Project project, Actions actions, QWidget* parent = nullptr);

    const Project& project() const { return m_project; }
    // The project as the list holds it now.
    void setProject(Project project);
    // The row's copy only, ahead of the list.
    Project& localCopy() { return m_project; }

    NameInline* nameEditor() const { return m_name; }
    CodeInline* codeEditor() const { return m_code; }
    ProjectColorSquare* colorSquare() const { return m_color; }
    QAbstractButton* deleteButton() const { return m_delete; }

private:
    Project m_project;
    ProjectColorSquare* m_color;
    NameInline* m_name;
    CodeInline* m_code;
    QAbstractButton* m_delete;
};

// The colour choice of one project: the project palette as large circles, the current colour ringed. Answers
// the tapped colour, or none on cancel or dismissal.
class ProjectColorDialog : public DialogCard
{
    Q_OBJECT

public:
    static constexpr int kDiameter = 40;
    // The six circles in one line, with room to spare.
    static constexpr int kBodyWidth = 380;

    explicit ProjectColorDialog(const QString& current, QWidget* parent = nullptr);

    static QCoro::Task<std::optional<QString>> pick(QString current);

    ColorPalette* palette() const { return m_palette; }

private:
    ColorPalette* m_palette;
};

// The dialog of one client's projects: rename, recode, recolour and delete them in place, add new ones.
class ProjectsManager : public DialogCard
{
    Q_OBJECT

public:
    static constexpr int kBodyWidth = 540;

    ProjectsManager(AppScope& scope, Employer employer, QWidget* parent = nullptr);

    // Shows the dialog through the current shell; completes when it has closed.
    static QCoro::Task<> open(AppScope& scope, Employer employer);

    const Employer& employer() const { return m_employer; }

    // The client's project rows, in the list's order.
    QList<ProjectRow*> rows() const;
    ProjectRow* row(const QString& uuid) const { return m_rows.value(uuid); }
    QLabel* emptyLabel() const { return m_empty; }
    ColorPalette* palette() const { return m_palette; }
    QLineEdit* addCodeField() const { return m_addCode; }
    QLineEdit* addNameField() const { return m_addName; }
    QPushButton* addButton() const { return m_addButton; }
    QLabel* errorLabel() const { return m_error; }
    const QString& chosenColor() const { return m_chosenColor; }
    const std::optional<QString>& addError() const { return m_addError; }

private:
    void rebuild();
    void restyle();
    void setChosenColor(const QString& color);
    void setAddError(std::optional<QString> key);

    QCoro::Task<> add();
    void updateName(ProjectRow* row, const QString& text);
    void updateCode(ProjectRow* row, const QString& text);
    QCoro::Task<> pickColor(QString uuid);
    QCoro::Task<> deleteProject(QString uuid);
    // Writes one change of a project, then pushes; a failed write gives the row back the copy it had.
    QCoro::Task<> writeChange(QString uuid, Project before, ProjectChange change);

    AppScope& m_scope;
    Employer m_employer;
    QHash<QString, ProjectRow*> m_rows;
    QWidget* m_rowsBox;
    QVBoxLayout* m_rowsLayout;
    QLabel* m_empty;
    QWidget* m_divider;
    ColorPalette* m_palette;
    QLineEdit* m_addCode;
    QLineEdit* m_addName;
    QPushButton* m_addButton;
    InlineMessage* m_error;
    QString m_chosenColor;
    std::optional<QString> m_addError;
    bool m_adding = false;
};

} // namespace wb
