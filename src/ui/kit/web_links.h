#pragma once

#include <QString>

namespace wb {

// Hands an address to the system's browser when it is a web address (http or https with a host); anything else
// is left alone. Answers whether it was handed over.
bool openWebAddress(const QString& address);
// The privacy policy page of the setting `privacyPolicyUrl`, by the same rule.
void openPrivacyPolicy();

} // namespace wb
