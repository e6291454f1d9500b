/*
 * Tests for the RemotePictures singleton against a FakeService. fetch takes an address, a context
 * object, a picture callback and an optional failure callback. Askers of the same address share
 * one request, and a picture that arrives is kept for the whole program and handed over
 * synchronously from then on. A context destroyed before the answer gets neither callback.
 * Addresses that are not web addresses fail synchronously without a request, and failures are not
 * kept. refresh drops an answer still in flight and asks again for whoever was waiting. AnswerGate
 * holds an answer until it is opened, so tests can act while a request is pending.
 */
#include "ui/kit/remote_pictures.h"

#include "support/solid_png.h"
#include "support/answer_gate.h"
#include "support/fake_service.h"
#include "support/fake_timers.h"

#include <QBuffer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUuid>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

using namespace wb;
using wb::test::FakeAnswer;
using wb::test::waitUntil;

namespace remote_pictures_test {

// A 4x4 solid PNG with an image/png type. The colour lets a test tell which answer a picture came
// from.
FakeAnswer pngAnswer(QColor colour)
{
    const QByteArray png = test::solidPng(4, 4, colour);
    FakeAnswer answer;
    answer.body = png.toStdString();
    answer.contentType = "image/png";
    return answer;
}

// A path no other test has used: the pictures are kept for the whole program, by address.
std::string freshPath(const char* name)
{
    // The random segment keeps the address unique, because the kept pictures outlive each test.
    return "/pictures/" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString() + "/" + name;
}

class RemotePicturesTest : public ::testing::Test
{
protected:
    // Full address: the fake service's base URL followed by the path.
    QString addressOf(const std::string& path) const { return service.baseUrl() + QString::fromStdString(path); }

    test::FakeService service;
};

} // namespace remote_pictures_test

using namespace remote_pictures_test;

TEST_F(RemotePicturesTest, EveryAskerOfAnAddressSharesOneRequestAndLaterOnesGetTheKeptPicture)
{
    const std::string path = freshPath("a.png");
    test::AnswerGate gate;
    service.on("GET", path, gate.holding(pngAnswer(Qt::red)));
    QObject first;
    QObject second;
    int firstGot = 0;
    int secondGot = 0;
    RemotePictures::instance().fetch(addressOf(path), &first, [&](const QPixmap&) { ++firstGot; });
    RemotePictures::instance().fetch(addressOf(path), &second, [&](const QPixmap&) { ++secondGot; });
    // Both fetches are made before any answer, yet only one request reaches the gate.
    ASSERT_TRUE(waitUntil([&] { return gate.arrived() == 1; }));
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return firstGot == 1 && secondGot == 1; }));
    ASSERT_TRUE(RemotePictures::instance().cached(addressOf(path)));

    int laterGot = 0;
    RemotePictures::instance().fetch(addressOf(path), &first, [&](const QPixmap& picture) {
        ++laterGot;
        EXPECT_EQ(picture.toImage().pixelColor(0, 0), QColor(Qt::red));
    });
    // Checked straight after fetch with no waiting, so the kept picture must be handed over
    // synchronously.
    EXPECT_EQ(laterGot, 1) << "a kept picture is handed over at once";
    EXPECT_EQ(service.requestsTo("GET", path).size(), 1u);
    EXPECT_EQ(firstGot, 1);
    EXPECT_EQ(secondGot, 1);
}

TEST_F(RemotePicturesTest, AnAskerGoneBeforeTheAnswerIsNeverTouched)
{
    const std::string path = freshPath("late.png");
    test::AnswerGate gate;
    service.on("GET", path, gate.holding(pngAnswer(Qt::blue)));
    auto gone = std::make_unique<QObject>();
    QObject staying;
    bool goneTouched = false;
    bool goneFailed = false;
    bool stayingGot = false;
    RemotePictures::instance().fetch(
        addressOf(path), gone.get(), [&](const QPixmap&) { goneTouched = true; }, [&] { goneFailed = true; });
    RemotePictures::instance().fetch(addressOf(path), &staying, [&](const QPixmap&) { stayingGot = true; });
    ASSERT_TRUE(waitUntil([&] { return gate.arrived() == 1; }));
    // The asker is destroyed while its request is still held at the gate. The other asker must
    // still be served when the answer comes.
    gone.reset();
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return stayingGot; }));
    EXPECT_FALSE(goneTouched);
    EXPECT_FALSE(goneFailed);
}

TEST_F(RemotePicturesTest, OnlyWebAddressesAreFetchedAndAnyOtherFailsAtOnce)
{
    // An empty string, a relative path, and file, ftp, javascript and data addresses all fail.
    const char* addresses[] = {"",
                               "/api/media/me.png",
                               "file:///etc/passwd",
                               "ftp://127.0.0.1/me.png",
                               "javascript:alert(1)",
                               "data:image/png;base64,iVBORw0KGgo="};
    QObject context;
    for (const char* address : addresses) {
        SCOPED_TRACE(address);
        bool got = false;
        bool failed = false;
        RemotePictures::instance().fetch(
            QString::fromLatin1(address), &context, [&](const QPixmap&) { got = true; }, [&] { failed = true; });
        // Checked without waiting, so the failure callback runs synchronously inside fetch.
        EXPECT_TRUE(failed);
        EXPECT_FALSE(got);
    }
    // None of these addresses reached the service.
    EXPECT_EQ(service.requestCount(), 0u);
}

TEST_F(RemotePicturesTest, AFailedFetchAndAnAnswerThatIsNoPictureFailAndAreAskedAgainNextTime)
{
    const std::string missing = freshPath("missing.png");
    const std::string text = freshPath("text.png");
    // A 404, and a 200 whose body is not a picture, must both end in the failure callback.
    service.on("GET", missing, FakeAnswer::text(404, "gone"));
    service.on("GET", text, FakeAnswer::text(200, "no picture at all"));
    QObject context;
    for (const std::string& path : {missing, text}) {
        SCOPED_TRACE(path);
        bool got = false;
        bool failed = false;
        RemotePictures::instance().fetch(
            addressOf(path), &context, [&](const QPixmap&) { got = true; }, [&] { failed = true; });
        ASSERT_TRUE(waitUntil([&] { return failed; }));
        EXPECT_FALSE(got);
        // A failure is not kept, so the next fetch sends a new request; the count below checks
        // this.
        EXPECT_FALSE(RemotePictures::instance().cached(addressOf(path)));
        failed = false;
        RemotePictures::instance().fetch(
            addressOf(path), &context, [](const QPixmap&) {}, [&] { failed = true; });
        ASSERT_TRUE(waitUntil([&] { return failed; }));
        EXPECT_EQ(service.requestsTo("GET", path).size(), 2u);
    }
}

TEST_F(RemotePicturesTest, AnAnswerBegunBeforeARefreshIsDroppedAndTheAskerGetsTheNewPicture)
{
    const std::string path = freshPath("replaced.png");
    test::AnswerGate oldGate;
    test::AnswerGate newGate;
    // The counter is shared by copies of the handler. The first request is held by oldGate and
    // every later one by newGate.
    auto calls = std::make_shared<std::atomic<int>>(0);
    service.on("GET", path,
               [calls, old = oldGate.holding(pngAnswer(Qt::red)), replaced = newGate.holding(pngAnswer(Qt::green))](
                   const test::FakeRequest& r) { return ++*calls == 1 ? old(r) : replaced(r); });
    QObject asker;
    std::vector<QColor> got;
    RemotePictures::instance().fetch(
        addressOf(path), &asker, [&](const QPixmap& picture) { got.push_back(picture.toImage().pixelColor(0, 0)); });
    ASSERT_TRUE(waitUntil([&] { return oldGate.arrived() == 1; }));
    // Called while the first request is held, so that its answer is already out of date when it
    // arrives.
    RemotePictures::instance().refresh(addressOf(path));
    ASSERT_TRUE(waitUntil([&] { return newGate.arrived() == 1; })) << "whoever waited asks again";

    // The old picture arrives while the new request still runs: it reaches nobody and is not kept.
    auto* net = RemotePictures::instance().findChild<QNetworkAccessManager*>();
    ASSERT_NE(net, nullptr);
    auto letGo = std::make_shared<int>(0);
    QObject::connect(net, &QNetworkAccessManager::finished, &asker, [letGo](QNetworkReply* reply) {
        QObject::connect(reply, &QObject::destroyed, [letGo] { ++*letGo; });
    });
    oldGate.open();
    ASSERT_TRUE(waitUntil([&] { return *letGo == 1; }));
    EXPECT_TRUE(got.empty());
    EXPECT_FALSE(RemotePictures::instance().cached(addressOf(path)));

    newGate.open();
    ASSERT_TRUE(waitUntil([&] { return got.size() == 1; }));
    EXPECT_EQ(got.front(), QColor(Qt::green));
    // Only the refreshed picture is kept, and it is the one handed to the asker.
    EXPECT_EQ(RemotePictures::instance().cached(addressOf(path))->toImage().pixelColor(0, 0), QColor(Qt::green));
    // One request before the refresh and one after it.
    EXPECT_EQ(service.requestsTo("GET", path).size(), 2u);
}
