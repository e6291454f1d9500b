#pragma once

#include "models/changes.h"
#include "models/records.h"

#include <QFrame>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace wb {

class AppScope;
class BackButton;
class ColorPalette;
class PrefsControls;
class StatusView;
class WbIconButton;

// The small rounded square that shows a client's colour; a colour text that is not "#rrggbb" shows slate.
class ColorSquare : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kSide = 18;

    explicit ColorSquare(QWidget* parent = nullptr);

    void setColorText(const QString& text);
    QColor color() const;

    QSize sizeHint() const override { return {kSide, kSide}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

// One client, edited in place: name, hourly rate and colour, and the ways to its projects, public report links
// and requisites. The fields are filled once; later versions of the client (a sync, another installation)
// replace what the row compares against, never what the user is typing.
class EmployerRow : public QFrame
{
    Q_OBJECT

public:
    EmployerRow(AppScope& scope, Employer employer, QWidget* parent = nullptr);

    const Employer& employer() const { return m_employer; }
    // The client as the live list now holds it.
    void setEmployer(Employer employer);

    QLineEdit* nameField() const { return m_name; }
    QLineEdit* rateField() const { return m_rate; }
    ColorSquare* square() const { return m_square; }
    ColorPalette* palette() const { return m_palette; }
    WbIconButton* projectsButton() const { return m_projects; }
    WbIconButton* linksButton() const { return m_links; }
    WbIconButton* requisitesButton() const { return m_requisites; }
    WbIconButton* deleteButton() const { return m_delete; }

    // Saves what differs from the client in the two fields: a trimmed name (an empty one too) and a rate
    // that reads as a number.
    QCoro::Task<> commit();
    QCoro::Task<> changeColor(QString color);
    QCoro::Task<> openProjects();
    QCoro::Task<> openLinks();
    QCoro::Task<> openRequisites();
    QCoro::Task<> remove();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // What this row has written and the list may not show yet: a list that was read before the write must not
    // take it back, or the next commit would send the same change again.
    struct Pending
    {
        std::optional<QString> name;
        std::optional<double> hourlyRate;
        std::optional<QString> color;
        int writes = 0;
    };
    QCoro::Task<bool> write(Employer before, EmployerChange change);
    void applyPending();
    void refresh();

    AppScope& m_scope;
    Employer m_employer;
    Pending m_pending;
    ColorSquare* m_square;
    QLabel* m_nameLabel;
    QLabel* m_rateLabel;
    QLineEdit* m_name;
    QLineEdit* m_rate;
    // The rate as the field was filled, or as it was last written from it: rounded to cents, so while the field
    // still holds it the rate counts as untouched and the client's own value (1234.625) is never replaced by what
    // was only shown (1234.63).
    QString m_rateShown;
    WbIconButton* m_projects;
    WbIconButton* m_links;
    WbIconButton* m_requisites;
    WbIconButton* m_delete;
    ColorPalette* m_palette;
};

// The form under the rows that adds a client: name, rate, colour and the add button. What it holds lives as
// long as the page.
class AddEmployerForm : public QFrame
{
    Q_OBJECT

public:
    explicit AddEmployerForm(AppScope& scope, QWidget* parent = nullptr);

    QLineEdit* nameField() const { return m_name; }
    QLineEdit* rateField() const { return m_rate; }
    ColorPalette* palette() const { return m_palette; }
    QPushButton* addButton() const { return m_add; }
    const QString& chosenColor() const { return m_color; }

    QCoro::Task<> add();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void choose(const QString& color);
    void refresh();

    AppScope& m_scope;
    QString m_color;
    bool m_adding = false;
    QLabel* m_nameLabel;
    QLabel* m_rateLabel;
    QLineEdit* m_name;
    QLineEdit* m_rate;
    ColorPalette* m_palette;
    QPushButton* m_add;
};

// The screen of "/settings": the interface preferences and the user's clients, one row each, with the form
// that adds one. Leaving the screen saves the field being edited, as a press outside it would.
class SettingsPage : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 760;

    explicit SettingsPage(AppScope& scope, QWidget* parent = nullptr);
    ~SettingsPage() override;

    BackButton* backButton() const { return m_back; }
    StatusView* body() const { return m_body; }
    PrefsControls* prefsControls() const { return m_prefs; }
    // The rows in the order shown.
    QList<EmployerRow*> rows() const;
    EmployerRow* rowOf(const QString& uuid) const { return m_rows.value(uuid); }
    QLabel* emptyLabel() const { return m_empty; }
    AddEmployerForm* addForm() const { return m_form; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void rebuild();
    void chainRowsFocus(const QList<EmployerRow*>& order);
    void refresh();
    void commitEditing();

    AppScope& m_scope;
    BackButton* m_back;
    StatusView* m_body;
    QScrollArea* m_scroll;
    QWidget* m_column;
    QLabel* m_interfaceTitle;
    PrefsControls* m_prefs;
    QFrame* m_divider;
    QLabel* m_clientsTitle;
    QLabel* m_empty;
    QWidget* m_rowsBox;
    QVBoxLayout* m_rowsLayout;
    QLabel* m_addHeading;
    AddEmployerForm* m_form;
    QHash<QString, EmployerRow*> m_rows;
    QPointer<EmployerRow> m_editing;
};

} // namespace wb
