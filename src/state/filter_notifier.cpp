/*
 * Keeps an ordered list of uuids that starts empty and is filled once from the meta table by a
 * detached read started in the constructor. Every edit goes through replace(), which emits changed
 * and then writes the whole list back as a compact JSON array, without waiting. A read or write
 * that fails is swallowed: the list in memory stays as it is.
 */
#include "state/filter_notifier.h"

#include "data/app_db.h"
#include "models/json.h"
#include "platform/async.h"

#include <QPointer>

namespace wb {

FilterNotifier::FilterNotifier(AppDb& db, QString metaKey, QObject* parent)
    : QObject(parent), m_db(db), m_key(std::move(metaKey))
{
    load();
}

// Callers skip calls that would change nothing, so replace() itself always emits and saves.
// Listeners see the new list before its write starts.
void FilterNotifier::replace(QStringList next)
{
    const QStringList old = m_set;
    m_set = std::move(next);
    Q_EMIT changed(old, m_set);
    save();
}

void FilterNotifier::toggle(const QString& uuid)
{
    QStringList next = m_set;
    // removeOne() returns false when the uuid is absent, so the uuid is appended instead:
    // ["a","b"] toggled with "b" gives ["a"], and with "c" gives ["a","b","c"].
    if (!next.removeOne(uuid))
        next.append(uuid);
    replace(std::move(next));
}

void FilterNotifier::remove(const QString& uuid)
{
    if (!m_set.contains(uuid))
        return;
    QStringList next = m_set;
    next.removeAll(uuid);
    replace(std::move(next));
}

void FilterNotifier::clear()
{
    if (m_set.isEmpty())
        return;
    replace({});
}

void FilterNotifier::prune(const QSet<QString>& existing)
{
    if (m_set.isEmpty())
        return;
    QStringList next;
    for (const QString& u : m_set)
        if (existing.contains(u))
            next.append(u);
    // next keeps only members of m_set and never adds any, so an equal size means nothing was
    // dropped.
    if (next.size() != m_set.size())
        replace(std::move(next));
}

void FilterNotifier::load()
{
    if (m_loaded)
        return;
    // The read can finish after the notifier is destroyed; the QPointer turns null then and the
    // coroutine stops.
    QPointer<FilterNotifier> self(this);
    detach([](QPointer<FilterNotifier> self, AppDb& db, QString key) -> QCoro::Task<> {
        std::optional<QString> stored;
        try {
            auto read = db.getMeta(key);
            stored = co_await read;
        } catch (...) {
        }
        if (!self)
            co_return;
        // Set even when the read failed or the value is unusable, so loaded() means the attempt is
        // over.
        self->m_loaded = true;
        if (!stored || stored->isEmpty())
            co_return;
        const Json parsed = parseJson(stored->toStdString());
        if (parsed.is_discarded() || !parsed.is_array())
            co_return;
        QStringList loaded;
        for (const Json& e : parsed) {
            // One non-string element makes the whole stored value ignored, and the list stays
            // empty.
            if (!e.is_string())
                co_return;
            const QString u = QString::fromStdString(e.get<std::string>());
            // Duplicates collapse to their first occurrence.
            if (!loaded.contains(u))
                loaded.append(u);
        }
        // A change the user made while the value was being read wins over the stored one.
        if (!self->m_set.isEmpty())
            co_return;
        const QStringList old = self->m_set;
        self->m_set = loaded;
        Q_EMIT self->changed(old, self->m_set);
    }(self, m_db, m_key));
}

void FilterNotifier::save()
{
    Json array = Json::array();
    for (const QString& u : m_set)
        array.push_back(u.toStdString());
    detach([](AppDb& db, QString key, QString value) -> QCoro::Task<> {
        try {
            auto write = db.setMeta(key, value);
            co_await write;
        } catch (...) {
        }
    }(m_db, m_key, QString::fromStdString(compact(array))));
}

} // namespace wb
