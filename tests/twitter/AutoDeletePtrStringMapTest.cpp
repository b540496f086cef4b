// SPDX-License-Identifier: MIT
#include "twitter/AutoDeletePtrStringMap.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct CCounted
{
    explicit CCounted(int *deletions) : m_pDeletions(deletions) { }
    // Counts in an int outside the object, so the number can still be read after the object is
    // gone.
    ~CCounted() { ++*m_pDeletions; }
    int *m_pDeletions;
};

TEST(AutoDeletePtrStringMapTest, OwnsItsValues)
{
    int deletions = 0;
    {
        CAutoDeletePtrStringMap<CCounted> map;
        CCounted *first = map.SetAt(QStringLiteral("a"), std::make_unique<CCounted>(&deletions));
        map.SetAt(QStringLiteral("A"), std::make_unique<CCounted>(&deletions));
        // Keys differ by case: "a" and "A" are two entries, and adding the second leaves the first
        // in place.
        EXPECT_EQ(map.Lookup(QStringLiteral("a")), first);
        EXPECT_NE(map.Lookup(QStringLiteral("A")), first);
        EXPECT_EQ(map.Lookup(QStringLiteral("b")), nullptr);
        EXPECT_EQ(map.GetCount(), 2u);

        // Replacing a value deletes the old one, so first must not be used after this.
        map.SetAt(QStringLiteral("a"), std::make_unique<CCounted>(&deletions));
        EXPECT_EQ(deletions, 1);
        EXPECT_EQ(map.GetCount(), 2u);

        map.RemoveAll();
        // One from the replacement plus the two values still held.
        EXPECT_EQ(deletions, 3);
        EXPECT_TRUE(map.IsEmpty());
        EXPECT_EQ(map.Lookup(QStringLiteral("a")), nullptr);

        // Left in the map on purpose: the map's destructor has to delete it, which brings the
        // count from 3 to 4.
        map.SetAt(QStringLiteral("c"), std::make_unique<CCounted>(&deletions));
    }
    EXPECT_EQ(deletions, 4);
}

} // namespace
