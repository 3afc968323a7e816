#pragma once
// Exchange files built byte by byte in the tests, from the record layouts as the delivery products document
// them, so that a fault in the shared field table cannot hide itself in both the writer and the fixture.
#include <QByteArray>
#include <QtEndian>

#include <cstring>
#include <initializer_list>

class TBytes
{
public:
    TBytes &u8(int v)
    {
        fBytes.append(char(quint8(v)));
        return *this;
    }
    TBytes &i16(int v) { return le<qint16>(v); }
    TBytes &u16(int v) { return le<quint16>(v); }
    TBytes &i32(int v) { return le<qint32>(v); }
    TBytes &f32(float v)
    {
        quint32 bits;
        std::memcpy(&bits, &v, 4);
        return le<quint32>(bits);
    }
    // A short string: its length, its bytes, zeros up to the capacity.
    TBytes &str(const QByteArray &text, int capacity)
    {
        u8(int(text.size()));
        return chars(text, capacity);
    }
    TBytes &chars(const QByteArray &text, int width)
    {
        fBytes.append(text.left(width));
        return zeros(width - int(std::min<qsizetype>(text.size(), width)));
    }
    TBytes &zeros(int n)
    {
        fBytes.append(QByteArray(n, '\0'));
        return *this;
    }
    TBytes &add(const TBytes &other)
    {
        fBytes.append(other.fBytes);
        return *this;
    }
    const QByteArray &bytes() const { return fBytes; }
    int size() const { return int(fBytes.size()); }

private:
    template <typename T> TBytes &le(qint64 v)
    {
        char b[sizeof(T)];
        qToLittleEndian<T>(T(v), b);
        fBytes.append(b, sizeof(T));
        return *this;
    }

    QByteArray fBytes;
};

// The header: 8 purpose characters, version 1, 256 spare bytes.
inline TBytes FileHeader(const char *purpose)
{
    return TBytes().chars(purpose, 8).u8(1).zeros(256);
}

// The examination record (535 bytes).
inline TBytes ExamRecordBytes(int examNo, const QByteArray &date, const QByteArray &name, int questions, int responses)
{
    return TBytes().i32(examNo).str(date, 10).str(name, 255).i32(questions).i32(responses).u8(0).zeros(50).zeros(205);
}

// The question record (536 bytes), the first version map entry given.
inline TBytes QuestionBytes(int number, const QByteArray &bank, int bankQnNo, int style, int noOfItems, bool test,
                            const QByteArray &subTest, const QByteArray &objective,
                            std::initializer_list<int> versionNos, int bankItemNo)
{
    TBytes b;
    b.u16(number).chars(bank, 8).i32(bankQnNo).u8(style).i32(noOfItems).i32(0).u8(test ? 1 : 0);
    b.str(subTest, 127).str(objective, 255);
    int written = 0;
    for (int v : versionNos) {
        b.i16(v);
        ++written;
    }
    for (; written < 10; ++written)
        b.i16(0);
    return b.i32(bankItemNo).zeros(104);
}

inline TBytes ScaQuestionBytes(int number, int answerIndex)
{
    return TBytes().u16(number).i32(answerIndex).zeros(256);
}
inline TBytes ScaItemBytes(int number, int itemNo, float score)
{
    return TBytes().u16(number).i32(itemNo).f32(score).zeros(256);
}
inline TBytes TfdQuestionBytes(int number, float correct, float incorrect, float voidScore)
{
    return TBytes().u16(number).f32(correct).f32(incorrect).f32(voidScore).zeros(256);
}
inline TBytes TfdItemBytes(int number, int itemNo, int answer)
{
    return TBytes().u16(number).i32(itemNo).i32(answer).zeros(256);
}
inline TBytes EmiQuestionBytes(int number, int maxAnswers)
{
    return TBytes().u16(number).i32(maxAnswers).zeros(256);
}
inline TBytes EmiOptionBytes(int number, int optionNo, bool correct, float marked, float notMarked)
{
    return TBytes().u16(number).i32(optionNo).u8(correct ? 1 : 0).f32(marked).f32(notMarked).zeros(256);
}
