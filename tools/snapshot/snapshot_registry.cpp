/*
 * Keeps the snapshot entries that the snapshot files add, along with the language hook.
 */
#include "snapshot_registry.h"

namespace wb::snapshot {

std::function<void(const QString& language)> languageHook;

// A function-local static exists before any file's static `registered` initializer calls add,
// whatever order the translation units are initialised in.
std::vector<Entry>& registry()
{
    static std::vector<Entry> entries;
    return entries;
}

void add(Entry entry)
{
    registry().push_back(std::move(entry));
}

} // namespace wb::snapshot
