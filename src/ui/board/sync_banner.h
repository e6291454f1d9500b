#pragma once

#include "data/sync_engine.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace wb {

// The strip above the board's header that tells the user about synchronisation: absent while all is well,
// otherwise one line in the warning or the accent look. Follows the engine's state.
class SyncBanner : public QWidget
{
    Q_OBJECT

public:
    struct Look
    {
        bool shown = false;
        QString text;
        bool accent = false; // else the warning look
        // The server refused the session: the strip offers to sign in again.
        bool signInAgain = false;

        bool operator==(const Look&) const = default;
    };
    // What the strip shows for a state, in the current interface language.
    static Look lookFor(const SyncState& state);

    // `signInAgain` runs when the user takes the strip's offer to sign in again.
    explicit SyncBanner(SyncEngine& engine, std::function<void()> signInAgain = {}, QWidget* parent = nullptr);

    const Look& look() const { return m_look; }
    QString text() const;
    QPushButton* signInAgainButton() const { return m_signInAgain; }

private:
    void refresh(const SyncState& state);

    SyncEngine& m_engine;
    Look m_look;
    QLabel* m_label;
    QPushButton* m_signInAgain;
};

} // namespace wb
