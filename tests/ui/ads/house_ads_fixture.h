/*
 * Base fixture for the house-ad tests. SetUp points QSettings at a directory inside the test's
 * temporary directory and empties it. It also registers a "/ads" handler that answers from the
 * placement map filled by answerAds, answers every event post with 204, and routes the listed URL
 * schemes to the urls catcher. TearDown removes the URL handlers and restores the application
 * names. The static helpers build the default ad and reply JSON and read or write the stored
 * interstitial moment, while adRequests and events filter what the service has recorded.
 */
#pragma once

#include "support/fake_clock.h"
#include "support/screen_test.h"
#include "ui/ads/interstitials.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QSettings>
#include <QUrl>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace wb::test {

// Receives what the product hands to the system browser, so no test starts a real one.
class HouseAdsUrlCatcher : public QObject
{
    Q_OBJECT

public:
    // Every address passed to the handler, in call order; tests clear it between cases.
    QList<QUrl> opened;

public Q_SLOTS:
    // setUrlHandler reaches this by the name "open" with a QUrl, so the slot's name and signature
    // must stay as they are.
    void open(const QUrl& url) { opened.append(url); }
};

// A screen test whose service answers "/ads" per placement with what the test scripts and counts the events,
// with a clock the test sets and the user's settings in the test's own directory (never the real ones).
class HouseAdsTest : public ScreenTest
{
protected:
    HouseAdsTest() : ScreenTest(Server::syncs) {}

    void SetUp() override
    {
        ScreenTest::SetUp();
        // QSettings() finds its file from the organization and application names, so both are
        // changed here and put back in TearDown.
        m_organisation = QCoreApplication::organizationName();
        m_application = QCoreApplication::applicationName();
        QCoreApplication::setOrganizationName(QStringLiteral("workbloom-tests"));
        QCoreApplication::setApplicationName(QStringLiteral("house-ads"));
        const QString settingsDir = env.dir.path() + QStringLiteral("/settings");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir);
        // This is checked before clear(), so clearing can only empty the test's own file.
        ASSERT_TRUE(QSettings().fileName().startsWith(settingsDir)) << QSettings().fileName().toStdString();
        QSettings().clear();
        // The map is read under the same mutex that answerAds writes it under. A placement matches
        // as a substring of the raw query, taking the first match in map order; an unscripted
        // placement gets 404.
        service().on("GET", "/ads", [this](const FakeRequest& r) {
            std::lock_guard lock(m_mutex);
            for (const auto& [placement, answer] : m_ads) {
                if (r.query.find("placement=" + placement) != std::string::npos)
                    return answer;
            }
            return FakeAnswer{404, R"({"detail":"Not Found"})"};
        });
        // Every ad event post is answered with an empty 204, whatever its id and event.
        service().onPattern("POST", "/ads/<id>/<event>", [](const FakeRequest&) { return FakeAnswer::empty(204); });
        for (const char* scheme : kSchemes)
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &urls, "open");
    }
    void TearDown() override
    {
        for (const char* scheme : kSchemes)
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        ScreenTest::TearDown();
        QCoreApplication::setOrganizationName(m_organisation);
        QCoreApplication::setApplicationName(m_application);
    }

    // Non-web schemes are included so that an open with any of them lands in urls instead of
    // reaching the system.
    static constexpr const char* kSchemes[] = {"http", "https", "file", "javascript", "workbloom"};

    // The id 7 is why tests expect paths such as "/ads/7/click"; the null image_url means no
    // picture.
    static Json house(std::int64_t id = 7)
    {
        return Json{{"id", id},
                    {"title", "Workbloom Pro"},
                    {"body", "Reports for every client in one click"},
                    {"cta", "Try it"},
                    {"url", "https://workbloom.example/pro"},
                    {"image_url", nullptr}};
    }
    // minutes defaults to null, which still writes the key. Passing a discarded Json leaves
    // interstitial_minutes out altogether.
    static Json reply(Json houseAd = house(), Json minutes = nullptr)
    {
        Json r = Json::object();
        r["show"] = true;
        r["house"] = std::move(houseAd);
        if (!minutes.is_discarded())
            r["interstitial_minutes"] = std::move(minutes);
        return r;
    }

    void answerAds(const std::string& placement, FakeAnswer answer)
    {
        std::lock_guard lock(m_mutex);
        m_ads[placement] = std::move(answer);
    }
    void answerAds(const std::string& placement, const Json& body) { answerAds(placement, FakeAnswer::json(body)); }

    std::vector<FakeRequest> adRequests(const std::string& placement) const
    {
        std::vector<FakeRequest> out;
        for (const FakeRequest& r : env.service.requestsTo("GET", "/ads")) {
            if (r.query.find("placement=" + placement) != std::string::npos)
                out.push_back(r);
        }
        return out;
    }
    // The event paths sent so far, e.g. "/ads/7/impression".
    std::vector<std::string> events() const
    {
        std::vector<std::string> out;
        for (const FakeRequest& r : env.service.requests()) {
            // rfind with position 0 is a prefix test on the path.
            if (r.method == "POST" && r.path.rfind("/ads/", 0) == 0)
                out.push_back(r.path);
        }
        return out;
    }

    int eventCount(const std::string& path) const
    {
        const auto sent = events();
        return static_cast<int>(std::count(sent.begin(), sent.end(), path));
    }

    // Returns nullopt when no moment has been stored, otherwise the stored value in milliseconds.
    static std::optional<qlonglong> storedMoment()
    {
        const QVariant v = QSettings().value(QLatin1String(Interstitials::kShownAtKey));
        if (!v.isValid())
            return std::nullopt;
        return v.toLongLong();
    }
    static void storeMoment(qlonglong ms)
    {
        QSettings s;
        s.setValue(QLatin1String(Interstitials::kShownAtKey), ms);
        // sync writes the value out before the code under test reads it through its own QSettings.
        s.sync();
    }

    // The interstitial tests compare stored moments with this clock and move it only through
    // advanceSeconds.
    FakeClock clock{Instant::parse(QStringLiteral("2026-03-02T10:00:30Z"))};
    HouseAdsUrlCatcher urls;

private:
    QString m_organisation;
    QString m_application;
    std::mutex m_mutex;
    std::map<std::string, FakeAnswer> m_ads;
};

} // namespace wb::test
