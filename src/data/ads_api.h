#pragma once

#include "data/api.h"
#include "models/house_ad.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>

namespace wb {

// The house ad shown to users and the counting of its showings and clicks. Every call goes through Api::call, so
// they share its address, token and error rules.
class AdsApi
{
public:
    explicit AdsApi(Api& api) : m_api(api) {}

    // `placement` is "banner" or "interstitial". Throws TypeError when the answer is no object.
    QCoro::Task<AdReply> ad(QString placement, QString locale);
    // `event` is "impression" or "click".
    QCoro::Task<> adEvent(std::int64_t id, QString event);

private:
    Api& m_api;
};

} // namespace wb
