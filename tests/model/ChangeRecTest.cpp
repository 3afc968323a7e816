// The change history: lines added by the question, and the record conversions the exchange files use.
#include "model/ChangeRec.h"
#include "model/Question.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace
{

// Checks how change history lines are built, parsed back and carried through the exchange fields.
// AddChange joins person, time, date and comment with tabs, StringToChange splits such a line into
// a record, and ChangeToString joins it again; ChangeToFields and FieldsToChange take the same
// record through three strings. The clock is fixed at 14:05 on 3 March 2025 before each test and
// released afterwards, so the expected lines can be written out in full.
class ChangeRecHistory : public ::testing::Test
{
protected:
    void SetUp() override { SetNowOverride(EncodeDateTime(2025, 3, 3, 14, 5, 0, 0)); }
    void TearDown() override { SetNowOverride(std::nullopt); }
};

TEST_F(ChangeRecHistory, AddChangePutsTheNewestLineFirst)
{
    TQuestion q;
    // This call gives its own moment, the next one takes the fixed clock. The later call lands at
    // index 0 and pushes this line to index 1.
    q.AddChange(QStringLiteral("ben"), QStringLiteral("older"), EncodeDateTime(2024, 1, 2, 9, 30, 0, 0));
    const QString line = q.AddChange(QStringLiteral("anna"), QStringLiteral("Typo fixed"));
    EXPECT_EQ(line, QStringLiteral("anna\t14:05\t03/03/2025\tTypo fixed"));
    ASSERT_EQ(q.GetChanges().Count(), 2);
    EXPECT_EQ(q.GetChanges()[0], line);
    EXPECT_EQ(q.GetChanges()[1], QStringLiteral("ben\t09:30\t02/01/2024\tolder"));
}

TEST_F(ChangeRecHistory, CommentLineBreaksBecomeBlanksAndTheAuthorDefaultsToTheUser)
{
    Defaults->SetCurrentUser(QStringLiteral("carla"), false);
    TQuestion q;
    // The empty author falls back on the user set above. The pair \r\n gives one blank, not two,
    // so replacing character by character would fail here.
    const QString line = q.AddChange(QString(), QStringLiteral("first line\r\nsecond\nthird"));
    EXPECT_EQ(line, QStringLiteral("carla\t14:05\t03/03/2025\tfirst line second third"));
    EXPECT_EQ(StringToChange(line).Comment, QStringLiteral("first line second third"));
}

TEST_F(ChangeRecHistory, LinesReadBackAsRecords)
{
    TQuestion q;
    // Only the first three tabs of a line separate fields, so a tab inside the comment survives.
    const QString line = q.AddChange(QStringLiteral("anna"), QStringLiteral("Typo\tfixed"));
    const TChangeRec rec = StringToChange(line);
    EXPECT_EQ(rec.Person, QStringLiteral("anna"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("hh:nn"), rec.Time), QStringLiteral("14:05"));
    EXPECT_EQ(rec.Date, EncodeDate(2025, 3, 3));
    EXPECT_EQ(rec.Comment, QStringLiteral("Typo\tfixed")) << "the rest of the line";
    EXPECT_EQ(ChangeToString(rec), line);
}

TEST_F(ChangeRecHistory, BadFieldsNeverFail)
{
    struct Case {
        const char *line;
        const char *person;
        bool hasTime;
        bool hasDate;
        const char *comment;
    } const cases[] = {
        {"no tabs at all", "", false, false, "no tabs at all"},
        {"anna\tlate\tyesterday\tnote", "anna", false, false, "note"},
        {"anna\t\t03/03/2025\tnote", "anna", false, true, "note"},
        {"anna\t 9:15 \t 03 / 03 / 2025 \t", "anna", true, true, ""},
        {"anna\t09:15", "anna", true, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        const TChangeRec rec = StringToChange(QString::fromUtf8(c.line));
        EXPECT_EQ(rec.Person, QString::fromUtf8(c.person));
        // Zero stands for a missing or unreadable value: "late" and "yesterday" leave zeros, while
        // " 9:15 " is read in spite of its blanks and single-digit hour.
        EXPECT_EQ(rec.Time != 0, c.hasTime);
        EXPECT_EQ(rec.Date != 0, c.hasDate);
        EXPECT_EQ(rec.Comment, QString::fromUtf8(c.comment));
    }
    // Text without tabs lands in Comment alone, and a record with no person, time or date is
    // written as an empty string.
    EXPECT_TRUE(ChangeToString(StringToChange(QStringLiteral("no tabs at all"))).isEmpty());
}

TEST_F(ChangeRecHistory, FieldsRoundTripInTheFixedForm)
{
    TChangeRec rec;
    rec.Person = QStringLiteral("anna");
    rec.Date = EncodeDate(2025, 12, 17);
    rec.Time = EncodeTime(8, 45, 0, 0);
    rec.Comment = QStringLiteral("Imported");
    QString person, when, comment;
    ChangeToFields(rec, person, when, comment);
    EXPECT_EQ(when, QStringLiteral("2025-12-17 08:45"));
    const TChangeRec back = FieldsToChange(person, when, comment);
    EXPECT_EQ(back.Person, rec.Person);
    EXPECT_EQ(back.Date, rec.Date);
    // Times are fractions of a day (8:45 is about 0.3646), so the trip through text is compared
    // with a tolerance.
    EXPECT_NEAR(back.Time, rec.Time, 1e-9);
    EXPECT_EQ(back.Comment, rec.Comment);
    TChangeRec undated;
    // Only the date is filled in; the time stays zero, hence 00:00 and not 14:05.
    ChangeToFields(undated, person, when, comment);
    EXPECT_EQ(when, QStringLiteral("2025-03-03 00:00")) << "no date means today";
}

TEST_F(ChangeRecHistory, DateAndTimeUseTheLocaleSeparators)
{
    TFormatSettings german = FormatSettingsFromLocale(QLocale(QLocale::German, QLocale::Germany));
    TChangeRec rec;
    rec.Person = QStringLiteral("anna");
    rec.Date = EncodeDate(2026, 12, 17);
    rec.Time = EncodeTime(14, 5, 0, 0);
    const QString line = ChangeToString(rec, german);
    // An empty comment still leaves its tab, so the line keeps four fields.
    EXPECT_EQ(line, QStringLiteral("anna\t14:05\t17.12.2026\t"));
    EXPECT_EQ(StringToChange(line, german).Date, rec.Date);
}

} // namespace
