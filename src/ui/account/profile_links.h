#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace wb {

// The address the privacy-policy link opens: only an http(s) address with a host, else none.
std::optional<QUrl> privacyPolicyLink(const QString& address);
// The "mailto:" link of the support address; none for anything but one plain address.
std::optional<QUrl> supportMailLink(const QString& address);

} // namespace wb
