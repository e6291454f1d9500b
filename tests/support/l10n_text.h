#pragma once

#include "l10n/l10n_context.h"

#include <QString>

namespace wb::test {

// The text a screen shows for a failure's key in the interface language in force: a server failure's (a status
// other than 0) names its status.
inline QString failureText(const char* key, int status)
{
    if (status == 0)
        return t(key);
    return t(key, {{QStringLiteral("status"), status}});
}

} // namespace wb::test
