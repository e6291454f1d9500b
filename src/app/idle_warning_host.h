#pragma once

#include "models/instant.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace wb {

class IdleDetector;
struct IdleState;

// The warning's "{time}": the local hour and minute idling began ("09:05"), or an empty text without one.
QString idleSinceText(const std::optional<Instant>& idleSince);

// Wraps the application's whole stack of screens and dialogs and, while the idle detector shows a warning,
// lays the warning card over all of it: a dimmed backdrop that takes every pointer press, the moment idling
// began, the countdown to the automatic stop and the two answers (stop now, carry on).
class IdleWarningHost : public QWidget
{
    Q_OBJECT

public:
    // Takes ownership of content. The detector may go before the host; the warning then disappears.
    IdleWarningHost(IdleDetector* detector, QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    // The warning card layer, or null while no warning shows.
    QWidget* overlay() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showState(const IdleState& state);

    QPointer<IdleDetector> m_detector;
    QWidget* m_content;
    QPointer<QWidget> m_overlay;
    // Whoever had the keyboard focus when the warning came up.
    QPointer<QWidget> m_focusBefore;
};

} // namespace wb
