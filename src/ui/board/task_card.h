#pragma once

#include "models/instant.h"
#include "models/records.h"
#include "models/task_values.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QGraphicsOpacityEffect;
class QHBoxLayout;
class QSpacerItem;
class QVBoxLayout;
class QVariantAnimation;

namespace wb {

class ClockText;
class LiveDot;
class TaskStateBadges;
class Timer;
class TimerSource;
class WbIconButton;

// What the card's controls ask the board to do; the card itself never writes.
struct TaskCardActions
{
    std::function<void(const Task&)> edit;
    std::function<void(const Task&)> copy;
    std::function<void(const Task&)> remove;
    std::function<void(const Task&)> archive;
    std::function<void(const Task&)> start;
    std::function<void(const Task&)> stop;
};

// One task on the board: prefix, project and client pills, state badges, title, description, time and money,
// the start/pause/copy/archive/delete buttons. A press and move drags it (its uuid as text) to another column;
// a paid task cannot be dragged. Redraws its live values once a second from the given timer source.
class TaskCard : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kRadius = 14;
    static constexpr int kDragWidth = 300;
    static constexpr int kLookMs = 150;

    TaskCard(Task task, std::optional<Employer> client, std::optional<Project> project, TimerSource& timers,
             TaskCardActions actions, QWidget* parent = nullptr);
    ~TaskCard() override;

    // Shows another version of the same task (the hover and the timer stay).
    void setTask(Task task, std::optional<Employer> client, std::optional<Project> project);
    const Task& task() const { return m_task; }
    const std::optional<Employer>& client() const { return m_client; }
    const std::optional<Project>& project() const { return m_project; }

    bool isHovered() const { return m_hovered; }
    bool isRunning() const { return taskvalues::isRunning(m_task); }
    bool canDrag() const { return !m_task.paidAt.has_value(); }
    bool isDragging() const { return m_dragging; }

    // What the card shows now (read by tests and the header).
    QString prefixText() const;
    QWidget* titleWidget() const;
    // The title as drawn (the plain text, never markup).
    QString titleText() const;
    // Where the pending dot sits on the card; empty without one.
    QRect pendingDotRect() const;
    QString projectName() const;
    QString clockText() const;
    // Empty when no money line is shown.
    QString moneyText() const;
    bool showsFooter() const;
    bool showsRunningBand() const;
    bool showsPendingDot() const;
    WbIconButton* startButton() const { return m_start; }
    WbIconButton* pauseButton() const { return m_pause; }
    WbIconButton* copyButton() const { return m_copy; }
    WbIconButton* archiveButton() const { return m_archive; }
    WbIconButton* deleteButton() const { return m_delete; }
    // Where Tab stops on the card, in reading order: the card itself, then its buttons left to right.
    std::vector<QWidget*> tabStops() const;

    // The picture that follows the pointer while dragging: the hovered look, kDragWidth wide, 90 % opaque.
    QPixmap dragPixmap() const;

Q_SIGNALS:
    // The drag that this card started is over (dropped or cancelled).
    void dragEnded();
    // What the card shows was built anew (another version of the task, a theme or a language), so its
    // height may differ.
    void contentChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Builds every part anew (at the start, for a theme or a language).
    void rebuild();
    // Brings the parts in line with the task, client and project: each step changes its part only when what the
    // part shows changed, so the rest keep their widgets.
    void showTask();
    void clearParts();
    void buildMain();
    void buildDivider();
    void buildActions();
    void showRunningBand();
    void showMeta();
    void showBadges();
    void showTitle();
    void showDescription();
    void showFooter();
    void showTimerButton();
    WbIconButton* actionButton(const char* icon, const char* tip, int px,
                               std::function<void(const Task&)> TaskCardActions::*handler);
    void refreshLive();
    void startDrag(QPoint grab);

    Task m_task;
    std::optional<Employer> m_client;
    std::optional<Project> m_project;
    TaskCardActions m_actions;
    TimerSource* m_timers;
    bool m_hovered = false;
    bool m_dragging = false;
    bool m_pressed = false;
    QPoint m_pressPos;

    QWidget* m_band = nullptr;
    ClockText* m_bandClock = nullptr;
    QWidget* m_main = nullptr;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_meta = nullptr;
    QWidget* m_badges = nullptr;
    QWidget* m_title = nullptr;
    QWidget* m_description = nullptr;
    QWidget* m_footer = nullptr;
    ClockText* m_footClock = nullptr;
    ClockText* m_money = nullptr;
    // The room above a part that is not shown closes to nothing.
    QSpacerItem* m_metaGap = nullptr;
    QSpacerItem* m_badgesGap = nullptr;
    QSpacerItem* m_descriptionGap = nullptr;
    QSpacerItem* m_footerGap = nullptr;
    // What the meta row, the badges and the footer show now; a part is built again only when this changes.
    QStringList m_metaShown;
    QStringList m_badgesShown;
    QStringList m_footerShown;
    QWidget* m_actionsRow = nullptr;
    QHBoxLayout* m_actionsLayout = nullptr;
    WbIconButton* m_start = nullptr;
    WbIconButton* m_pause = nullptr;
    WbIconButton* m_copy = nullptr;
    WbIconButton* m_archive = nullptr;
    WbIconButton* m_delete = nullptr;
    QGraphicsOpacityEffect* m_fade = nullptr;
    // 0 = resting, 1 = hovered; the shadows follow it over kLookMs.
    QVariantAnimation* m_lift = nullptr;
    void setHovered(bool hovered);
};

} // namespace wb
