/*
 * Runs a class's column list through whichever object is passed to it, so the same calls read a
 * row, write a row, gather bytes for comparison, collect select names or hold values. The reader
 * and writer go by column name, while the byte image and the held values go by position, so there
 * the order of the list matters. The reader also reports values that a write would store
 * differently to the watches alive on its thread, which are linked from inner to outer. A values
 * object first takes from one object and, once switched over, gives to another.
 */
#include "model/StyleColumns.h"
#include "model/ModelError.h"

#include "data/Recordset.h"
#include "model/DamagedFields.h"
#include "model/Item.h"
#include "model/QnStats.h"
#include "model/StyleRows.h"
#include "richtext/RichTextFieldHelpers.h"
#include "util/StringUtils.h"

#include <cstring>

void TStyleColumns::Pentiles(TPentiles &values)
{
    static const char *const names[] = {"pentile1", "pentile2", "pentile3", "pentile4", "pentile5"};
    // The names count from 0 and the pentiles from 1, so i = 3 pairs names[2], "pentile3", with
    // values[3].
    for (int i = 1; i <= 5; ++i)
        Stat(names[i - 1], values[i]);
}

// The order of these calls is part of every list that uses them: TColumnImage and TColumnValues
// keep no names, so images or values taken under another order would not match.
void TStyleColumns::RichTexts(QByteArray &text, QByteArray &feedback, QByteArray &negFeedback)
{
    Blob("text", text);
    Blob("feedback", feedback);
    Blob("negfeedback", negFeedback);
}

void TStyleColumns::ChoiceScores(float &correct, float &incorrect, float &voidScore, float &passMark, float &ebelScore,
                                 float &cctScore)
{
    Stat("correct", correct);
    Stat("incorrect", incorrect);
    Stat("void", voidScore);
    Stat("passmark", passMark);
    Stat("ebelscore", ebelScore);
    Stat("cctscore", cctScore);
}

bool ReadColumnsOrFail(const TRecordset &table, const std::function<void(TStyleColumns &)> &columns)
{
    // A throw from a missing or unconvertible column ends the list at that point. Columns listed
    // before it have already been assigned, so after a failure the object may be partly filled.
    try {
        TColumnReader reader(table);
        columns(reader);
        return true;
    } catch (const std::exception &e) {
        return Failed("ReadColumnsOrFail", e);
    }
}

namespace
{
QString Name(const char *column)
{
    return QString::fromLatin1(column);
}
} // namespace

// --- TStoredFormWatch ---

TStoredFormWatch::TStoredFormWatch() : fOuter(Current)
{
    Current = this;
}

TStoredFormWatch::~TStoredFormWatch()
{
    // Watches form a stack on their thread, so they must end in the reverse order of their start;
    // otherwise Current would point to one that is gone.
    Current = fOuter;
}

void TStoredFormWatch::NoteNotAsWritten()
{
    // A row read under an inner watch is read under the outer ones too, so each of them is told.
    for (TStoredFormWatch *w = Current; w; w = w->fOuter)
        w->fAsWritten = false;
}

// --- TColumnReader ---

void TColumnReader::Int(const char *column, std::int32_t &value)
{
    const TField *f = fTable.FieldByName(Name(column));
    // A number no int holds (1e308, an infinity) is none this program wrote: it reads as -1, which a count or
    // number shows as "n/a". A text that is no number still fails the read.
    if (const int type = f->Value().typeId();
        type != QMetaType::QString && type != QMetaType::QByteArray && !f->FitsInteger()) {
        value = -1;
        TStoredFormWatch::NoteNotAsWritten();
        return;
    }
    value = f->AsInteger();
    // NULL reads as 0, which is written as 0.
    if (TStoredFormWatch::Watching() && f->IsNull())
        TStoredFormWatch::NoteNotAsWritten();
}

void TColumnReader::Stat(const char *column, float &value)
{
    value = ReadStatFloat(fTable, Name(column));
}

void TColumnReader::Plain(const char *column, float &value)
{
    value = stylerows::ReadPlainFloat(fTable, Name(column));
}

void TColumnReader::Blob(const char *column, QByteArray &value)
{
    value = ReadDamageableBlob(fTable, *fTable.FieldByName(Name(column)));
    // Rich text may be kept as it was found, which is more than this check follows.
    TStoredFormWatch::NoteNotAsWritten();
}

void TColumnReader::Text(const char *column, QString &value, TTrim trim)
{
    value = fTable.FieldByName(Name(column))->AsString();
    if (trim == trimNone)
        return;
    // NULL reads as a null text, which is written as NULL again; a text trimmed either way is not as stored.
    QString trimmed = value.trimmed();
    // Compared before value is replaced, so every trimming mode is noted: a stored " ab " is
    // written back as "ab" whether the blanks go now or at the write. A null text equals its
    // trimmed form here and notes nothing.
    if (trimmed != value)
        TStoredFormWatch::NoteNotAsWritten();
    // With trimOnWrite the object keeps the blanks it was read with.
    if (trim == trimOnRead || trim == trimBoth)
        value = std::move(trimmed);
}

void TColumnReader::Date(const char *column, TDateTime &value)
{
    const TField *f = fTable.FieldByName(Name(column));
    value = f->AsDateTime();
    // A zero date is written as NULL.
    if (TStoredFormWatch::Watching() && !f->IsNull() && value == 0)
        TStoredFormWatch::NoteNotAsWritten();
}

void TColumnReader::Key(const char *column, QString &value)
{
    const TField *f = fTable.FieldByName(Name(column));
    value = f->AsString();
    // Written trimmed, and NULL when that leaves nothing.
    if (TStoredFormWatch::Watching() && !f->IsNull() && (value.isEmpty() || value.trimmed() != value))
        TStoredFormWatch::NoteNotAsWritten();
}

// --- TColumnWriter ---

void TColumnWriter::Int(const char *column, std::int32_t &value)
{
    fTable.FieldByName(Name(column))->SetAsInteger(value);
}

void TColumnWriter::Stat(const char *column, float &value)
{
    WriteStatFloat(fTable, Name(column), value);
}

void TColumnWriter::Plain(const char *column, float &value)
{
    stylerows::WritePlainFloat(fTable, Name(column), value);
}

void TColumnWriter::Blob(const char *column, QByteArray &value)
{
    WriteKeepingDamaged(fTable, *fTable.FieldByName(Name(column)), value);
}

void TColumnWriter::Text(const char *column, QString &value, TTrim trim)
{
    // With trimOnRead the text is stored as it stands, so blanks put into it after the read reach
    // the row.
    fTable.FieldByName(Name(column))->SetAsString(trim == trimOnWrite || trim == trimBoth ? value.trimmed() : value);
}

void TColumnWriter::Date(const char *column, TDateTime &value)
{
    TField *f = fTable.FieldByName(Name(column));
    if (value == 0)
        f->Clear();
    else
        f->SetAsDateTime(value);
}

void TColumnWriter::Key(const char *column, QString &value)
{
    TField *f = fTable.FieldByName(Name(column));
    // Trims a copy, so the object keeps its own text; a key of blanks alone clears the field just
    // as an empty one does.
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        f->Clear();
    else
        f->SetAsString(trimmed);
}

// --- TColumnImage ---

void TColumnImage::Put(const void *data, std::size_t size)
{
    // Bytes go in as they lie in memory, so 0.0 and -0.0 make different images although they
    // compare equal as numbers.
    fBytes.append(static_cast<const char *>(data), qsizetype(size));
}

void TColumnImage::Blob(const char *, QByteArray &value)
{
    // A null value and an empty one are written apart, so they are kept apart here.
    const qint64 size = value.isNull() ? -1 : value.size();
    // The size goes first to mark where the value ends; without it "ab" then "c" would give the
    // same bytes as "a" then "bc".
    Put(&size, sizeof size);
    fBytes.append(value);
}

bool TColumnImage::IsQuestionKey(const char *column)
{
    return std::strcmp(column, "bank") == 0 || std::strcmp(column, "qnnumber") == 0 ||
           std::strcmp(column, "version") == 0;
}

void TColumnImage::Text(const char *column, QString &value, TTrim)
{
    // A key column leaves no trace, not even a size, so images of objects under different question
    // keys can still be equal.
    if (IsQuestionKey(column))
        return;
    const qint64 size = value.isNull() ? -1 : value.size();
    Put(&size, sizeof size);
    // The size before this counts UTF-16 units, not bytes: "abc" takes 8 bytes of size and 6 of
    // text.
    Put(value.constData(), std::size_t(value.size()) * sizeof(QChar));
}

void TColumnImage::Count(std::size_t n)
{
    const quint64 value = n;
    Put(&value, sizeof value);
}

// --- TColumnNames ---

QString TColumnNames::SelectList() const
{
    QStringList bracketed;
    for (const QString &name : fNames)
        bracketed.append(QLatin1Char('[') + name + QLatin1Char(']'));
    return bracketed.join(QStringLiteral(", "));
}

// --- TColumnValues ---

TColumnValues::TValue &TColumnValues::Next(TKind kind)
{
    // While taking, each call appends a value. The reference returned holds only until the next
    // call, which may move the vector's contents.
    if (!fGiving) {
        fValues.emplace_back();
        fValues.back().Kind = kind;
        return fValues.back();
    }
    // Giving goes by position alone and does not look at kind, so the receiver must list the same
    // columns in the same order. One column too many makes at() throw, and as fNext never goes
    // back, the values are given out once.
    return fValues.at(fNext++);
}

void TColumnValues::Int(const char *, std::int32_t &value)
{
    TValue &v = Next(kInt);
    // A double holds every 32-bit integer and every float exactly, so the numbers come back
    // unchanged from Number.
    if (fGiving)
        value = static_cast<std::int32_t>(v.Number);
    else
        v.Number = value;
}

void TColumnValues::Stat(const char *, float &value)
{
    TValue &v = Next(kStat);
    if (fGiving)
        value = static_cast<float>(v.Number);
    else
        v.Number = value;
}

void TColumnValues::Plain(const char *, float &value)
{
    TValue &v = Next(kPlain);
    if (fGiving)
        value = static_cast<float>(v.Number);
    else
        v.Number = value;
}

void TColumnValues::Blob(const char *, QByteArray &value)
{
    TValue &v = Next(kBlob);
    if (fGiving)
        value = v.Bytes;
    else
        v.Bytes = value;
}

void TColumnValues::Text(const char *, QString &value, TTrim)
{
    TValue &v = Next(kText);
    if (fGiving)
        value = v.Text;
    else
        v.Text = value;
}

void TColumnValues::Date(const char *, TDateTime &value)
{
    TValue &v = Next(kDate);
    if (fGiving)
        value = v.Number;
    else
        v.Number = value;
}

bool TColumnValues::Same(const TColumnValues &other) const
{
    // Equal sizes let the loop index both lists with one i.
    if (fValues.size() != other.fValues.size())
        return false;
    for (std::size_t i = 0; i < fValues.size(); ++i) {
        const TValue &a = fValues[i];
        const TValue &b = other.fValues[i];
        if (a.Kind != b.Kind)
            return false;
        switch (a.Kind) {
        case kStat:
            if (!SameFloat(static_cast<float>(a.Number), static_cast<float>(b.Number)))
                return false;
            break;
        case kBlob:
            if (!RichStreamsEqual(a.Bytes, b.Bytes))
                return false;
            break;
        case kText:
            // QString compares a null text and an empty one as equal, whereas TColumnImage keeps
            // them apart.
            if (a.Text != b.Text)
                return false;
            break;
        // Integers and dates are compared here too. A NaN equals nothing, itself included, so one
        // in a plain score makes the two sides differ.
        default:
            // Plain scores compare exactly, as the numbers they are.
            if (!(a.Number == b.Number))
                return false;
        }
    }
    return true;
}
