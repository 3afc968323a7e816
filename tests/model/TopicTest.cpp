// Topics of station items: finding them by number, the next free number, and copies of a topic list.
#include "model/Topic.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

namespace
{

// Fills topic lists in memory and checks number lookups, the next number offered and the
// independence of an assigned copy. Fill gives each topic a name made from its number, which the
// tests later use to tell topics apart.
void Fill(TTopicList &list, std::initializer_list<int> numbers)
{
    for (int n : numbers) {
        auto topic = std::make_unique<TTopic>();
        topic->SetNumber(n);
        topic->SetName(QStringLiteral("Topic %1").arg(n));
        // Read before the call, because arguments may be evaluated in either order and the moved
        // pointer could already be empty.
        const QString name = topic->Name();
        list.AddObject(name, std::move(topic));
    }
}

TEST(TopicList, NextNumberIsTheLowestFreeOne)
{
    // An empty list offers 1, and {5, 1} offers 2: the highest number does not decide.
    struct Case {
        std::initializer_list<int> numbers;
        int next;
    } const cases[] = {
        {{1, 2, 4}, 3}, {{}, 1}, {{1, 1, 3}, 4}, {{3, 1, 2}, 4}, {{2, 3}, 1}, {{5, 1}, 2},
    };
    for (const Case &c : cases) {
        TTopicList list;
        Fill(list, c.numbers);
        EXPECT_EQ(list.GetNextNo(), c.next) << "over " << list.CommaText().toStdString();
    }
}

// With 4 stored twice, the first position is found.
TEST(TopicList, FindsTopicsByNumber)
{
    TTopicList list;
    Fill(list, {4, 2, 4});
    EXPECT_EQ(list.IndexOfTopic(4), 0);
    EXPECT_EQ(list.IndexOfTopic(2), 1);
    EXPECT_EQ(list.IndexOfTopic(3), -1);
    EXPECT_EQ(list.GetTopicName(2), QStringLiteral("Topic 2"));
    EXPECT_TRUE(list.GetTopicName(9).isEmpty());
}

TEST(TopicList, AnAssignedListOwnsCopiesOfTheTopics)
{
    TTopicList source;
    Fill(source, {1, 2});
    source.Items(1)->SetScore(2.5f);
    source.Items(1)->SetCount(3);
    source.Items(1)->SetMaxScore(4);
    TTopicList copy;
    copy.Assign(source);
    ASSERT_EQ(copy.Count(), 2);
    ASSERT_NE(copy.Items(1), nullptr);
    EXPECT_NE(copy.Items(1), source.Items(1));
    EXPECT_EQ(copy.Items(1)->Number(), 2);
    EXPECT_FLOAT_EQ(copy.Items(1)->Score(), 2.5f);
    EXPECT_EQ(copy.Items(1)->Count(), 3);
    EXPECT_FLOAT_EQ(copy.Items(1)->MaxScore(), 4);
    // Changed after the copy was made, so a shared topic would show the new name.
    source.Items(1)->SetName(QStringLiteral("changed"));
    EXPECT_EQ(copy.GetTopicName(2), QStringLiteral("Topic 2"));
}

} // namespace
