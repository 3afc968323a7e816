/*
 * Copies topics and finds them by number with linear scans of the list that pass over lines
 * holding no topic.
 */
#include "model/Topic.h"

#include <algorithm>
#include <vector>

void TTopic::Assign(const TTopic &source)
{
    fNumber = source.fNumber;
    fName = source.fName;
    fCount = source.fCount;
    fScore = source.fScore;
    fMaxScore = source.fMaxScore;
}

int TTopicList::IndexOfTopic(int number) const
{
    for (int i = 0; i < Count(); ++i)
        if (const TTopic *t = Items(i); t && t->Number() == number)
            return i;
    return -1;
}

QString TTopicList::GetTopicName(int number) const
{
    const int index = IndexOfTopic(number);
    return index < 0 ? QString() : Items(index)->Name();
}

int TTopicList::GetNextNo() const
{
    std::vector<int> numbers;
    for (int i = 0; i < Count(); ++i)
        if (const TTopic *t = Items(i))
            numbers.push_back(t->Number());
    std::sort(numbers.begin(), numbers.end());
    // Sorted distinct numbers equal index + 1 until the first gap: for 1, 2, 4 the 4 at index 2
    // exceeds 3, so 3 is returned. Without a gap the result is one past the count.
    for (std::size_t i = 0; i < numbers.size(); ++i)
        if (numbers[i] > int(i) + 1)
            return int(i) + 1;
    return int(numbers.size()) + 1;
}
