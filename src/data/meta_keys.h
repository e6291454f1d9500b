#pragma once

#include <QString>

// The keys of the database's meta table, one name each: a key spelled differently on the writing and the reading
// side would read as "never stored" and silently switch off what depends on it (the account check, the pull
// cursor). The texts are part of the stored file and never change.
namespace wb::metakey {

// The last sequence number handed out to a queued change, in decimal.
inline const QString kNextSeq = QStringLiteral("next_seq");
// This installation's id, which numbers its queued changes.
inline const QString kClientId = QStringLiteral("client_id");
// "1" once the first full download from the server has been attempted.
inline const QString kBootstrapped = QStringLiteral("bootstrapped");
// The incremental pull's cursor, a time text.
inline const QString kLastPullAt = QStringLiteral("last_pull_at");
// The decimal id of the user whose data the file holds.
inline const QString kOwnerId = QStringLiteral("owner_id");
// The board's filters: JSON arrays of the client and project uuids it shows.
inline const QString kEmployerFilter = QStringLiteral("employer_filter");
inline const QString kProjectFilter = QStringLiteral("project_filter");

} // namespace wb::metakey
