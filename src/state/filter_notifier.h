#pragma once

#include "data/meta_keys.h"

#include <QObject>
#include <QSet>
#include <QStringList>

namespace wb {

class AppDb;

// The board's selection on one axis (clients or projects): an ordered set of uuids, empty meaning "no
// filter", kept in the meta table between runs.
class FilterNotifier : public QObject
{
    Q_OBJECT
public:
    FilterNotifier(AppDb& db, QString metaKey, QObject* parent = nullptr);

    const QStringList& value() const { return m_set; }
    bool loaded() const { return m_loaded; }
    bool contains(const QString& uuid) const { return m_set.contains(uuid); }

    void toggle(const QString& uuid);
    void remove(const QString& uuid);
    void clear();
    // Drops members that no longer exist; saves only when that changed the number of members.
    void prune(const QSet<QString>& existing);

Q_SIGNALS:
    void changed(const QStringList& old, const QStringList& now);

private:
    void load();
    void save();
    void replace(QStringList next);

    AppDb& m_db;
    QString m_key;
    QStringList m_set;
    bool m_loaded = false;
};

class EmployerFilterNotifier : public FilterNotifier
{
    Q_OBJECT
public:
    explicit EmployerFilterNotifier(AppDb& db, QObject* parent = nullptr)
        : FilterNotifier(db, metakey::kEmployerFilter, parent)
    {
    }
};

class ProjectFilterNotifier : public FilterNotifier
{
    Q_OBJECT
public:
    explicit ProjectFilterNotifier(AppDb& db, QObject* parent = nullptr)
        : FilterNotifier(db, metakey::kProjectFilter, parent)
    {
    }
};

} // namespace wb
