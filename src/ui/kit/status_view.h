#pragma once

#include <QStackedWidget>
#include <QString>

#include <initializer_list>

class QLabel;
class QProgressBar;

namespace wb {

class LiveQueryBase;

// The body of a screen: a centred progress indicator while its data loads, the error text when loading failed,
// a centred note when there is nothing to show, or the content (one page, or several forms of it such as a wide
// and a narrow one). Only the shown page counts for the body's size.
class StatusView : public QStackedWidget
{
    Q_OBJECT

public:
    enum class State
    {
        loading,
        error,
        empty,
        content
    };

    // The parts are named `name` followed by "Progress", "Error" and "Empty" so tests and styles can find them.
    explicit StatusView(const QString& name, QWidget* parent = nullptr);

    // Adds a page of content; the first one added is the one `showContent` shows by default.
    void addContent(QWidget* page);

    void showLoading();
    void showError(const QString& text);
    void showEmpty(const QString& text);
    void showContent(QWidget* page = nullptr);

    // Shows loading or "common.error" for the first list that has no rows yet (in the given order) and answers
    // false; answers true, showing nothing new, when every list has its rows.
    bool showListsState(std::initializer_list<const LiveQueryBase*> lists);

    State state() const { return m_state; }
    QString errorText() const;

    QProgressBar* progress() const { return m_progress; }
    QLabel* errorLabel() const { return m_error; }
    QLabel* emptyLabel() const { return m_empty; }

private:
    void showPage(QWidget* page, State state);

    State m_state = State::loading;
    QWidget* m_loading;
    QProgressBar* m_progress;
    QLabel* m_error;
    QLabel* m_empty;
    QWidget* m_firstContent = nullptr;
};

} // namespace wb
