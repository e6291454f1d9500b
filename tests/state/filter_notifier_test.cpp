/*
 * Tests EmployerFilterNotifier against an AppDb in a temporary directory: how the stored
 * employer_filter meta text loads, and when edits write it back. Each test seeds the text with
 * setMeta, makes a notifier, waits for loaded(), then checks value() and stored(). A sentinel that
 * survives an edit shows the edit saved nothing.
 */
#include "data/app_db.h"
#include "state/filter_notifier.h"
#include "support/coro.h"
#include "support/fake_timers.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace wb;
using wb::test::await;

namespace filter_notifier_test {

// The database runs its statements one after another, and a notifier hands its write over at once, so reading
// the stored value is enough to see every write an operation made: no waiting for writes that should not come.
struct FilterFixture : ::testing::Test
{
    test::TempDir dir;
    // Members are built in declaration order, so dir exists before db; db reads the path through
    // the lambda.
    AppDb db{[this] { return dir.path(); }};

    std::optional<QString> stored() { return await(db.getMeta(QStringLiteral("employer_filter"))); }
    std::unique_ptr<EmployerFilterNotifier> loadedFilter()
    {
        auto f = std::make_unique<EmployerFilterNotifier>(db);
        // If waitUntil gives up, the test fails, but the notifier is still returned.
        EXPECT_TRUE(test::waitUntil([&] { return f->loaded(); }));
        return f;
    }
};

TEST_F(FilterFixture, StoredValuesThatLoadOrAreIgnored)
{
    // Duplicates are dropped, keeping first-seen order. A non-string element, an object or
    // non-JSON text each load as an empty list.
    const std::pair<const char*, QStringList> cases[] = {
        // clang-format off
        {"[]", {}},
        {"", {}},
        {R"(["a","b","a"])", {QStringLiteral("a"), QStringLiteral("b")}},
        {R"(["a",3])", {}},
        {R"({"a":1})", {}},
        {"not json", {}},
        // clang-format on
    };
    for (const auto& [text, expected] : cases) {
        await(db.setMeta(QStringLiteral("employer_filter"), QString::fromLatin1(text)));
        auto f = loadedFilter();
        EXPECT_EQ(f->value(), expected) << text;
        EXPECT_EQ(stored(), QString::fromLatin1(text)) << "loading never writes";
    }
}

TEST_F(FilterFixture, OperationsSaveOnlyWhenTheyChangeSomething)
{
    auto f = loadedFilter();
    f->toggle(QStringLiteral("a"));
    f->toggle(QStringLiteral("b"));
    // Toggles give [a], then [a,b], then [b], then [b,a], so a is appended again after b.
    f->toggle(QStringLiteral("a"));
    f->toggle(QStringLiteral("a"));
    EXPECT_EQ(f->value(), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_TRUE(test::waitUntil([&] { return stored() == QStringLiteral(R"(["b","a"])"); }));

    await(db.setMeta(QStringLiteral("employer_filter"), QStringLiteral("sentinel")));
    f->remove(QStringLiteral("zzz"));
    // Removing an absent name and pruning with a list that holds both entries change nothing.
    f->prune({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    EXPECT_EQ(stored(), QStringLiteral("sentinel"));

    f->prune({});
    EXPECT_TRUE(f->value().isEmpty());
    EXPECT_TRUE(test::waitUntil([&] { return stored() == QStringLiteral("[]"); }));
    await(db.setMeta(QStringLiteral("employer_filter"), QStringLiteral("sentinel")));
    // The filter is already empty here, so clear writes nothing.
    f->clear();
    EXPECT_EQ(stored(), QStringLiteral("sentinel"));
}

TEST_F(FilterFixture, AChangeBeforeTheLoadWins)
{
    await(db.setMeta(QStringLiteral("employer_filter"), QStringLiteral(R"(["old"])")));
    EmployerFilterNotifier f(db);
    // This toggle comes before the load finishes. The stored ["old"] is then replaced, not merged.
    f.toggle(QStringLiteral("new"));
    ASSERT_TRUE(test::waitUntil([&] { return f.loaded(); }));
    EXPECT_EQ(f.value(), QStringList{QStringLiteral("new")});
    EXPECT_EQ(stored(), QStringLiteral(R"(["new"])"));
}

} // namespace filter_notifier_test
