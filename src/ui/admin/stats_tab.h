#pragma once

#include "models/admin.h"
#include "ui/controls/wb_text.h"

#include <QFrame>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QLabel;

namespace wb {

class AdminList;
class AppScope;
class StatusView;

// One figure of the overview: its label over its value, on a rounded tile 200 wide.
class StatTile : public QFrame
{
    Q_OBJECT

public:
    static constexpr int kWidth = 200;

    StatTile(WbText label, QString value, QWidget* parent = nullptr);

    QLabel* labelLabel() const { return m_label; }
    QLabel* valueLabel() const { return m_value; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    WbText m_labelText;
    QLabel* m_label;
    QLabel* m_value;
};

// The overview of the administrators' screen: the service's user figures, asked for anew each time the tab is
// built; nothing is kept between visits.
class StatsTab : public QWidget
{
    Q_OBJECT

public:
    explicit StatsTab(AppScope& scope, QWidget* parent = nullptr);

    StatusView* status() const { return m_status; }
    // The tiles shown, in order; empty until the figures arrived.
    QList<StatTile*> tiles() const;

private:
    QCoro::Task<> load();
    void showStats(const AdminStats& stats);

    AppScope& m_scope;
    StatusView* m_status;
    AdminList* m_list;
    QWidget* m_tiles;
};

} // namespace wb
