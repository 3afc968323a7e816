#pragma once
// The topics that a station's checklist items carry by number, with their names and the counts and scores a
// report gathers per topic.
#include "util/TypedStringList.h"

#include <QString>
#include <cstdint>

class TTopic
{
public:
    TTopic() = default;
    void Assign(const TTopic &source);

    int Count() const { return fCount; }
    void SetCount(int v) { fCount = v; }
    float MaxScore() const { return fMaxScore; }
    void SetMaxScore(float v) { fMaxScore = v; }
    const QString &Name() const { return fName; }
    void SetName(const QString &v) { fName = v; }
    int Number() const { return fNumber; }
    void SetNumber(int v) { fNumber = v; }
    float Score() const { return fScore; }
    void SetScore(float v) { fScore = v; }

private:
    std::int32_t fCount = 0;
    float fMaxScore = 0;
    QString fName;
    std::int32_t fNumber = 0;
    float fScore = 0;
};

// Lines with their topics, owned; an assigned list gets topics of its own.
class TTopicList : public TPersistentStringListOf<TTopic>
{
public:
    TTopicList() : TPersistentStringListOf<TTopic>(true) {}

    // Index of the first topic with that number; -1 when none.
    int IndexOfTopic(int number) const;
    // Empty when no topic has the number.
    QString GetTopicName(int number) const;
    // The lowest number from 1 that no topic has (with distinct positive numbers).
    int GetNextNo() const;
};
