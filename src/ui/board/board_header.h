#pragma once

#include "models/records.h"
#include "platform/timer_source.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QHBoxLayout;
class QMenu;
class QPushButton;

namespace wb {

class AppScope;
class Avatar;
class BrandLogo;
class HeaderTimer;
class WbIconButton;

// The board's header: brand, navigation, the running task's timer, new task, settings, profile and sign-out
// in a wide window; the mark, the timer, a round new-task button and a menu in a narrow one.
class BoardHeader : public QWidget
{
    Q_OBJECT

public:
    BoardHeader(AppScope& scope, std::function<void()> onNewTask, std::function<void(const Task&)> onStop,
                QWidget* parent = nullptr);

    void setRunning(std::optional<Task> task);
    void setNarrow(bool narrow);
    bool isNarrow() const { return m_narrow; }

    // "nav.logout" with the user name, or "public.logout" without one.
    QString signOutLabel() const;
    bool showsAdmin() const;
    HeaderTimer* timer() const { return m_timer; }
    QPushButton* newTaskButton() const { return m_newTask; }
    QWidget* navLink(const QString& route) const;
    // The picture the profile button shows, or a null image while it shows the person outline.
    QImage avatarPicture() const;
    // The address the profile button fetches its picture from; empty when there is none to fetch.
    QString avatarAddress() const;
    // Whether the wide form shows the wordmark beside the mark (it gives way when the row is short of room).
    bool showsWordmark() const;
    // The narrow form's menu entries, as it opens them.
    QMenu* buildMenu();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void fitToWidth();
    void logout();
    // While a sign-out runs its button is off, and one that takes a while says so in the message bar.
    void showSigningOut(bool on);

    AppScope& m_scope;
    std::function<void()> m_onNewTask;
    std::function<void(const Task&)> m_onStop;
    std::optional<Task> m_running;
    bool m_narrow = false;
    HeaderTimer* m_timer = nullptr;
    QPushButton* m_newTask = nullptr;
    BrandLogo* m_logo = nullptr;
    // The profile button of the current layout (the wide form only).
    Avatar* m_avatar = nullptr;
    QHBoxLayout* m_row;
    std::unique_ptr<Timer> m_signOutSign;
};

} // namespace wb
