// The handle table: the values it gives out, how late it gives one out again,
// and what a stale or made-up handle finds.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/handles.h"

using namespace platform;

namespace {

std::unique_ptr<Object> brush()
{
    return std::make_unique<Object>(ObjectKind::Brush);
}

// An object whose destructor looks its own handle up again.
class Probe : public Object {
public:
    Probe(const HandleTable &table, bool &sawItself) : Object(ObjectKind::Pen), table_(table), sawItself_(sawItself) {}
    ~Probe() override { sawItself_ = table_.get(handle()) != nullptr; }

private:
    const HandleTable &table_;
    bool &sawItself_;
};

} // namespace

TEST(HandleTableTest, HandsOutEvenValuesInTurnAndFindsOnlyLiveOnes)
{
    HandleTable table;
    const uint16_t a = table.add(brush()), b = table.add(brush());
    EXPECT_EQ(a, HandleTable::firstHandle);
    EXPECT_EQ(b, HandleTable::firstHandle + 2);
    EXPECT_EQ(table.get(a)->handle(), a);
    EXPECT_EQ(table.getAs<Object>(a, ObjectKind::Brush), table.get(a));
    EXPECT_EQ(table.getAs<Object>(a, ObjectKind::Pen), nullptr); // the wrong kind
    for (uint16_t made : {uint16_t(0), uint16_t(a + 1), uint16_t(b + 2), uint16_t(0xFFFE), uint16_t(0xFFFF)})
        EXPECT_EQ(table.get(made), nullptr) << made;

    EXPECT_TRUE(table.remove(a));
    EXPECT_EQ(table.get(a), nullptr); // stale
    EXPECT_FALSE(table.remove(a));
    EXPECT_FALSE(table.remove(a + 1));
    // The freed value is not given out again at once.
    EXPECT_EQ(table.add(brush()), HandleTable::firstHandle + 4);
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(table.countOf(ObjectKind::Brush), 2u);
    EXPECT_EQ(table.countOf(ObjectKind::Pen), 0u);
}

TEST(HandleTableTest, WrapsAroundPastTheLiveOnesAndRefusesWhenFull)
{
    HandleTable table;
    std::vector<uint16_t> handles;
    for (;;) {
        uint16_t h = table.add(brush());
        if (!h) break;
        handles.push_back(h);
    }
    ASSERT_EQ(handles.size(), std::size_t((HandleTable::lastHandle - HandleTable::firstHandle) / 2 + 1));
    EXPECT_EQ(handles.back(), HandleTable::lastHandle);
    EXPECT_EQ(table.add(brush()), 0);

    // After the last value the count starts again from the first, skipping live ones.
    const uint16_t freed = handles[5];
    ASSERT_TRUE(table.remove(freed));
    EXPECT_EQ(table.add(brush()), freed);
    ASSERT_TRUE(table.remove(handles[1]));
    ASSERT_TRUE(table.remove(handles[0]));
    EXPECT_EQ(table.add(brush()), handles[0]);
    EXPECT_EQ(table.add(brush()), handles[1]);
}

TEST(HandleTableTest, AnObjectBeingDestroyedIsNoLongerFound)
{
    bool sawItself = true;
    {
        HandleTable table;
        const uint16_t h = table.add(std::make_unique<Probe>(table, sawItself));
        ASSERT_TRUE(table.remove(h));
        EXPECT_FALSE(sawItself);

        sawItself = true;
        table.add(std::make_unique<Probe>(table, sawItself));
    } // the table's own end
    EXPECT_FALSE(sawItself);
}
