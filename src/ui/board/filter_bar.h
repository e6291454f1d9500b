#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QMenu;
class QScrollArea;

namespace wb {

class AppScope;
class FilterNotifier;
class WbFilterChip;

// The small upper-case caption at the start of a filter row.
class FilterLabel : public QWidget
{
    Q_OBJECT

public:
    explicit FilterLabel(QString key, QWidget* parent = nullptr);
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    QSize sizeHint() const override;

private:
    QString m_key;
};

// What both filter rows share: a row of chips that scrolls sideways, rebuilt whenever the live list of its
// records, its filter, the first download, the theme or the language change, and the pruning of uuids whose
// records are gone.
class FilterRow : public QWidget
{
    Q_OBJECT

public:
    struct Choice
    {
        QString uuid;
        QColor color;
        QString label;
    };

    // The chips of the row in order (the all-chip first), for tests.
    QList<WbFilterChip*> chips() const;
    WbFilterChip* allChip() const { return m_all; }
    WbFilterChip* addChip() const { return m_add; }
    // The menu of the choices not yet selected, as the add chip opens it.
    QMenu* buildAddMenu();

protected:
    FilterRow(AppScope& scope, FilterNotifier& filter, QWidget* parent);
    void rebuild();

    // Null when the row shows nothing yet (loading or failed).
    virtual bool ready() const = 0;
    // The records this row offers, in list order.
    virtual QList<Choice> choices() const = 0;
    virtual QString captionKey() const = 0;
    // Shown in place of chips when there is nothing to offer; false hides the row altogether.
    virtual bool buildEmpty(QHBoxLayout* row) = 0;
    virtual bool hideWhileLoading() const = 0;
    virtual int topMargin() const = 0;
    // What the row shows follows from these alone (besides the theme and the language): the records offered
    // and the selection once the row is ready, nothing before.
    QStringList shownInputs() const;

    AppScope& m_scope;
    FilterNotifier& m_filter;

private:
    QScrollArea* m_scroll;
    QWidget* m_placeholder;
    WbFilterChip* m_all = nullptr;
    WbFilterChip* m_add = nullptr;
    QList<WbFilterChip*> m_chips;
    // What the chips were made from; none before the first rebuild or after a theme or language change.
    std::optional<QStringList> m_builtFor;
};

// The client row: the chosen clients as removable chips, an all-chip and a menu to add one.
class EmployerFilter : public FilterRow
{
    Q_OBJECT

public:
    explicit EmployerFilter(AppScope& scope, QWidget* parent = nullptr);

protected:
    bool ready() const override;
    QList<Choice> choices() const override;
    QString captionKey() const override;
    bool buildEmpty(QHBoxLayout* row) override;
    bool hideWhileLoading() const override { return false; }
    int topMargin() const override { return 14; }
};

// The project row: the projects of the chosen clients (all while no client is chosen).
class ProjectFilter : public FilterRow
{
    Q_OBJECT

public:
    explicit ProjectFilter(AppScope& scope, QWidget* parent = nullptr);

    // "WEB · Website" or the bare name.
    static QString projectLabel(const QString& code, const QString& name);

protected:
    bool ready() const override;
    QList<Choice> choices() const override;
    QString captionKey() const override;
    bool buildEmpty(QHBoxLayout*) override { return false; }
    bool hideWhileLoading() const override { return true; }
    int topMargin() const override { return 8; }
};

} // namespace wb
