#pragma once
// A style table's own columns, named once. A class lists its columns in one member that takes a TStyleColumns;
// reading a row, writing a row and the select list of a style row all go through that list, so a column can never
// be read under one name and written under another.
#include "util/DateTime.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

class TPentiles;
class TRecordset;

// While one is alive on a thread, it learns whether every column read there (through TColumnReader and the
// statistics readers) holds its value in the form a write would store it in. Rows read otherwise (a NULL read
// as 0, a text trimmed, a double that no float holds, a flag in another spelling) are not as this program
// writes them, so a save must write them again even when nothing in them was changed.
class TStoredFormWatch
{
public:
    TStoredFormWatch();
    ~TStoredFormWatch();
    TStoredFormWatch(const TStoredFormWatch &) = delete;
    TStoredFormWatch &operator=(const TStoredFormWatch &) = delete;
    bool AsWritten() const { return fAsWritten; }
    static bool Watching() { return Current != nullptr; }
    // A value was read that a write would store in another form.
    static void NoteNotAsWritten();
    // Notes a number read that a write of it as a single-precision value would store otherwise (NaN included).
    static void NoteIfNoFloat(double stored, float read)
    {
        if (!(double(read) == stored) && Watching())
            NoteNotAsWritten();
    }

private:
    static inline thread_local TStoredFormWatch *Current = nullptr;
    TStoredFormWatch *fOuter;
    bool fAsWritten = true;
};

class TStyleColumns
{
public:
    // Which way a text column is trimmed.
    enum TTrim { trimNone, trimOnRead, trimOnWrite, trimBoth };

    virtual ~TStyleColumns() = default;
    virtual void Int(const char *column, std::int32_t &value) = 0;
    // A statistic or a score that may be unset: NULL reads as NaN and NaN is written as NULL.
    virtual void Stat(const char *column, float &value) = 0;
    // A value recorded with a test that is never unset: NULL and NaN read as 0 and NaN is written as 0.
    virtual void Plain(const char *column, float &value) = 0;
    // Rich text or a picture in a binary column.
    virtual void Blob(const char *column, QByteArray &value) = 0;
    virtual void Text(const char *column, QString &value, TTrim trim = trimNone) = 0;
    // A date where 0 is no date, written as NULL.
    virtual void Date(const char *column, TDateTime &value) = 0;
    // A key text such as the bank: read as it stands, written trimmed, and NULL when that leaves it empty.
    virtual void Key(const char *column, QString &value) = 0;
    // The rich texts every text and item keeps: text, feedback and negfeedback.
    void RichTexts(QByteArray &text, QByteArray &feedback, QByteArray &negFeedback);
    // Columns pentile1 to pentile5.
    void Pentiles(TPentiles &values);
    // The scores of the choice styles: correct, incorrect and void (unset means the bank's), the pass mark and
    // the standard-setting scores (unset until someone sets them), all NULL while unset.
    void ChoiceScores(float &correct, float &incorrect, float &voidScore, float &passMark, float &ebelScore,
                      float &cctScore);
};

// Reads the listed columns from the current row; false when one is missing or does not convert.
bool ReadColumnsOrFail(const TRecordset &table, const std::function<void(TStyleColumns &)> &columns);

// Fills the values from the current row.
class TColumnReader final : public TStyleColumns
{
public:
    explicit TColumnReader(const TRecordset &table) : fTable(table) {}
    void Int(const char *column, std::int32_t &value) override;
    void Stat(const char *column, float &value) override;
    void Plain(const char *column, float &value) override;
    void Blob(const char *column, QByteArray &value) override;
    void Text(const char *column, QString &value, TTrim trim) override;
    void Date(const char *column, TDateTime &value) override;
    void Key(const char *column, QString &value) override;

private:
    const TRecordset &fTable;
};

// Writes the values into the current row, which the caller has put into edit or insert state.
class TColumnWriter final : public TStyleColumns
{
public:
    explicit TColumnWriter(TRecordset &table) : fTable(table) {}
    void Int(const char *column, std::int32_t &value) override;
    void Stat(const char *column, float &value) override;
    void Plain(const char *column, float &value) override;
    void Blob(const char *column, QByteArray &value) override;
    void Text(const char *column, QString &value, TTrim trim) override;
    void Date(const char *column, TDateTime &value) override;
    void Key(const char *column, QString &value) override;

private:
    TRecordset &fTable;
};

// Collects the column names for a select list.
class TColumnNames final : public TStyleColumns
{
public:
    void Int(const char *column, std::int32_t &) override { Add(column); }
    void Stat(const char *column, float &) override { Add(column); }
    void Plain(const char *column, float &) override { Add(column); }
    void Blob(const char *column, QByteArray &) override { Add(column); }
    void Text(const char *column, QString &, TTrim) override { Add(column); }
    void Date(const char *column, TDateTime &) override { Add(column); }
    void Key(const char *column, QString &) override { Add(column); }
    // "[a], [b], ..." in the order listed.
    QString SelectList() const;

private:
    void Add(const char *column) { fNames.append(QLatin1String(column)); }
    QStringList fNames;
};

// The exact values of the listed columns of one or more objects, one after another, as bytes, with a count of the
// rows they were listed for. Two equal images hold the same values bit for bit, so where only "has anything
// changed?" matters this is a cheaper answer than TColumnValues and never calls two different values the same.
// The columns of a question's key (bank, qnnumber, version) are left out: a save writes them from the question
// itself into every row, whatever the row's object held, and a copy of a statistics record does not always carry
// them, so the key is compared on its own.
class TColumnImage final : public TStyleColumns
{
public:
    void Int(const char *column, std::int32_t &value) override
    {
        if (!IsQuestionKey(column))
            Put(&value, sizeof value);
    }
    void Stat(const char *, float &value) override { Put(&value, sizeof value); }
    void Plain(const char *, float &value) override { Put(&value, sizeof value); }
    void Blob(const char *, QByteArray &value) override;
    void Text(const char *, QString &value, TTrim) override;
    void Date(const char *, TDateTime &value) override { Put(&value, sizeof value); }
    void Key(const char *column, QString &value) override { Text(column, value, trimNone); }
    // Counts one more row of a table; the values of a row follow the call.
    void StartRow() { ++fRows; }
    // A number that shapes what follows, such as how many rows below a record there are. With it, and the fixed
    // column lists of each class, an image reads back one way only.
    void Count(std::size_t n);
    // How many objects follow, and then each one's own image (its TakeImage).
    template <class List> void AddRows(const List &objects)
    {
        Count(objects.size());
        for (const auto &object : objects)
            object->TakeImage(*this);
    }
    int Rows() const { return fRows; }
    void Reserve(int bytes) { fBytes.reserve(bytes); }
    QByteArray Take() { return std::move(fBytes); }

private:
    static bool IsQuestionKey(const char *column);
    void Put(const void *data, std::size_t size);

    QByteArray fBytes;
    int fRows = 0;
};

// The values of the listed columns of one object: given to another object of the same class, or compared with
// another's the way each kind compares (statistics and unset scores NaN-aware, rich text by its visible text).
class TColumnValues final : public TStyleColumns
{
public:
    void Int(const char *column, std::int32_t &value) override;
    void Stat(const char *column, float &value) override;
    void Plain(const char *column, float &value) override;
    void Blob(const char *column, QByteArray &value) override;
    void Text(const char *column, QString &value, TTrim trim) override;
    void Date(const char *column, TDateTime &value) override;
    void Key(const char *column, QString &value) override { Text(column, value, trimNone); }
    bool Same(const TColumnValues &other) const;
    // From now on the values are given back, in the order they were taken, to the columns listed.
    void StartGiving() { fGiving = true; }

private:
    enum TKind { kInt, kStat, kPlain, kBlob, kText, kDate };
    struct TValue {
        TKind Kind = kInt;
        double Number = 0;
        QByteArray Bytes;
        QString Text;
    };
    TValue &Next(TKind kind);

    std::vector<TValue> fValues;
    std::size_t fNext = 0;
    bool fGiving = false;
};
