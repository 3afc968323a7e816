// Station checklist items: scores and borders that fall back to the station and the last-resort defaults, item
// totals, and the item's response rows (renumbered at every save, kept apart from examination copies).
#include "tests/model/OSCEStationTestSupport.h"

#include <gtest/gtest.h>

namespace
{

// Makes an item with one response for each inner list, whose entries are the marks of that
// response's scale. The detail is optional; without it the item has no station to inherit from.
std::unique_ptr<TOSCEItem> ItemWith(std::initializer_list<std::initializer_list<const char *>> scales,
                                    const TOSCEStationDetail *detail = nullptr)
{
    auto item = std::make_unique<TOSCEItem>(detail);
    item->CreateItem(0);
    for (const auto &scale : scales)
        item->Responses().push_back(MakeResponse(scale));
    return item;
}

TEST(OSCEItemScores, MaxScoreFallsBackToTheSumOfTheResponses)
{
    auto item = ItemWith({{"0", "2"}, {"1", "3"}});
    EXPECT_FLOAT_EQ(item->MaxScore(), 5);
    // Which values count as set: 5 equals the sum of the responses and is not stored, 4 differs
    // and is kept, and -1, 0 and NaN all mean "no maximum of its own", so the sum of 2 + 3 = 5 is
    // read.
    struct Case {
        float set;
        bool storedNaN;
        float read;
    } const cases[] = {{5, true, 5}, {4, false, 4}, {-1, true, 5}, {0, true, 5}, {NAN, true, 5}};
    // The item is shared by all cases, so -1 also has to remove the 4 stored just before it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.set);
        item->SetMaxScore(c.set);
        EXPECT_EQ(std::isnan(item->StoredMaxScore()), c.storedNaN);
        EXPECT_FLOAT_EQ(item->MaxScore(), c.read);
    }
}

TEST(OSCEItemScores, MaxScoreDefaultPrefersTheStationThenTheLastResort)
{
    TOSCEStationDetail detail;
    auto item = ItemWith({{"0", "2"}}, &detail);
    item->SetOSCEQnMaxScore(8);
    // The last-resort value of 8 goes before the responses, whose highest marks come to only 2.
    EXPECT_FLOAT_EQ(item->GetDefaultMaxScore(), 8);
    detail.SetQnMaxScore(12);
    // The item holds a snapshot of the settings it was created with.
    EXPECT_FLOAT_EQ(item->GetDefaultMaxScore(), 8);
    // A new item is needed to see the station's 12, which then goes before the last-resort 8.
    auto later = ItemWith({{"0", "2"}}, &detail);
    later->SetOSCEQnMaxScore(8);
    EXPECT_FLOAT_EQ(later->GetDefaultMaxScore(), 12);
}

TEST(OSCEItemScores, PassMarkAndWeightedScoreInheritAndStoreOnlyDifferences)
{
    TOSCEStationDetail detail;
    detail.SetQnPassMark(6);
    auto item = ItemWith({}, &detail);
    item->SetOSCEQnPassMark(3);
    // Equal to the station's pass mark, so nothing is stored and the item goes on following the
    // station.
    item->SetPassMark(6);
    EXPECT_TRUE(std::isnan(item->StoredPassMark()));
    EXPECT_FLOAT_EQ(item->PassMark(), 6);
    // The last resort only counts when the station has no value.
    item->SetPassMark(3);
    // 3 equals the last-resort value, but the station's 6 hides that one. If 3 were dropped as a
    // default, the item would read 6.
    EXPECT_FLOAT_EQ(item->StoredPassMark(), 3);

    auto plain = ItemWith({});
    // With neither a station nor a last resort there is no default at all, and the score reads as
    // unset and not as 0.
    EXPECT_TRUE(std::isnan(plain->WeightedScore()));
    plain->SetOSCEQnWeightedScore(2);
    EXPECT_FLOAT_EQ(plain->WeightedScore(), 2);
    // There is no station value here, so the last resort is the default in force, and a score
    // equal to it is not stored.
    plain->SetWeightedScore(2);
    EXPECT_TRUE(std::isnan(plain->StoredWeightedScore()));
    plain->SetWeightedScore(1.5f);
    EXPECT_FLOAT_EQ(plain->WeightedScore(), 1.5f);
}

TEST(OSCEItemScores, BorderInheritsFromTheStationThenTheLastResort)
{
    TOSCEStationDetail detail;
    // A station border that is itself "inherit" gives no answer, so the item goes on to the last
    // resort, which is top.
    detail.SetQuestionBorder(TBorder{bsDefault});
    auto item = ItemWith({}, &detail);
    item->SetOSCEQnBorder(TBorder{bsTop});
    EXPECT_EQ(item->BorderStyle(), TBorder{bsTop});
    item->SetBorderStyle(TBorder{bsTop});
    // The border set equals the one that would be inherited, so it is turned back into inherit.
    EXPECT_EQ(item->StoredBorderStyle(), TBorder{bsDefault});
    item->SetBorderStyle(TBorder{bsLeft, bsRight});
    EXPECT_EQ(item->BorderStyle(), (TBorder{bsLeft, bsRight}));

    detail.SetQuestionBorder(TBorder{bsBottom});
    // Made after the change, because the first item keeps the settings it was created with.
    auto second = ItemWith({}, &detail);
    second->SetOSCEQnBorder(TBorder{bsTop});
    EXPECT_EQ(second->BorderStyle(), TBorder{bsBottom});
    second->SetBorderStyle(TBorder{bsTop});
    // Top is the last resort but not the default in force, since the station now says bottom. It
    // therefore has to be stored.
    EXPECT_EQ(second->StoredBorderStyle(), TBorder{bsTop});
}

TEST(OSCEItemTotals, OnlyScoredResponsesOfTheirKindCount)
{
    // These become, in this order, an ordinary response, a special one, a disabled one and a
    // grade. The disabled 4 counts nowhere, and the grade has totals of its own.
    auto item = ItemWith({{"0", "2"}, {"-1", "1"}, {"0", "4"}, {"0", "7"}});
    item->Responses()[1]->SetKind(rtSpecial);
    item->Responses()[2]->SetScoring(orsDisabled);
    item->Responses()[3]->SetKind(rtGrade);
    item->SetBonusMarks(0.5f);
    // 2 from the ordinary and 1 from the special response, plus the bonus of 0.5. The bonus is
    // left out of the lowest score (0 - 1 = -1) and of the default maximum (2 + 1 = 3).
    EXPECT_FLOAT_EQ(item->HighestScore(), 3.5f);
    EXPECT_FLOAT_EQ(item->LowestScore(), -1);
    EXPECT_FLOAT_EQ(item->GetDefaultMaxScore(), 3);
    EXPECT_FLOAT_EQ(item->HighestGrade(), 7);
    EXPECT_FLOAT_EQ(item->LowestGrade(), 0);
    EXPECT_TRUE(item->HasGrade());
    EXPECT_EQ(item->ResponseCount(), 2);
}

TEST(OSCEItemCopy, AssignGivesTheItemResponsesOfItsOwn)
{
    auto source = ItemWith({{"0", "1"}, {"0", "2"}});
    source->SetTopic(3);
    source->GradeText() = Lines({"fail", "pass"});
    source->SetPage(2);
    TOSCEItem copy;
    copy.Assign(source.get());
    EXPECT_TRUE(copy.Compare(source.get()));
    // The page is a layout stamp and is not copied. Compare ignores it too, or the check above
    // would have failed.
    EXPECT_EQ(copy.Page(), 0);
    ASSERT_EQ(copy.Responses().size(), 2u);
    // The responses are held by pointer, so Assign has to create new ones. With shared pointers
    // the change of importance below would reach the source.
    EXPECT_NE(copy.Responses()[0].get(), source->Responses()[0].get());
    copy.Responses()[1]->SetImportance(2);
    EXPECT_FALSE(copy.Compare(source.get()));
    EXPECT_EQ(source->Responses()[1]->Importance(), 0);
}

// ---- stored rows ----

class OSCEItemRows : public StationDbTest
{
protected:
    std::unique_ptr<TRecordset> ItemTable()
    {
        auto rs = std::make_unique<TRecordset>();
        rs->SetCommandType(cmdText);
        // A bank's own row has no examination number or one that is not above zero. Without this
        // condition an examination copy with the same question number could be picked up.
        rs->SetCommandText(QStringLiteral("SELECT * FROM [dbo].[osceit] WHERE [qnnumber] = 7 AND "
                                          "COALESCE([examno], 0) <= 0"));
        // The rows come from a free query, so the table that changes go to is named separately.
        rs->SetUpdateTable(QStringLiteral("osceit"));
        rs->Open();
        return rs;
    }
    void Save(TOSCEItem &item)
    {
        // The key is set before the save, since it identifies the item row and the response rows
        // that go with it.
        item.SetBankName(QStringLiteral("BANKA"));
        item.SetNumber(7);
        item.SetVersion(-1);
        auto rs = ItemTable();
        // Adds the row at the first save and edits it afterwards, so repeated saves keep a single
        // item row.
        if (rs->IsEmpty())
            rs->Append();
        else
            rs->Edit();
        item.SaveToFile(rs.get());
        rs->Post();
    }
    std::unique_ptr<TOSCEItem> Load()
    {
        auto rs = ItemTable();
        auto item = std::make_unique<TOSCEItem>();
        EXPECT_TRUE(item->LoadFromFile(rs.get()));
        // The item still refers to the record set it was loaded from, which is destroyed when this
        // function returns. Clearing the reference keeps it from dangling.
        item->SetTable(nullptr);
        return item;
    }
    QList<int> StoredResponseNumbers()
    {
        QList<int> numbers;
        QSqlQuery r = ExecSql(Db(), QStringLiteral("SELECT [responseno] FROM [dbo].[osceresp] WHERE "
                                                   "COALESCE([examno], 0) <= 0 ORDER BY [responseno]"));
        while (r.next())
            numbers << r.value(0).toInt();
        return numbers;
    }
};

TEST_P(OSCEItemRows, ResponsesAreRenumberedFromZeroAtEverySave)
{
    auto item = ItemWith({{"0", "1"}, {"0", "2"}, {"0", "3"}});
    // Numbers with gaps, as they may be after deletions. The save replaces 3, 7 and 9 with the
    // position in the list: 0, 1 and 2.
    const int numbers[] = {3, 7, 9};
    for (int i = 0; i < 3; ++i) {
        item->Responses()[std::size_t(i)]->SetResponseNo(numbers[i]);
        item->Responses()[std::size_t(i)]->SetText(Rtf(QStringLiteral("Response %1").arg(i)));
    }
    Save(*item);
    EXPECT_EQ(StoredResponseNumbers(), QList<int>({0, 1, 2}));

    auto loaded = Load();
    ASSERT_EQ(loaded->Responses().size(), 3u);
    EXPECT_EQ(loaded->ResponsesRead(), 3);
    // Removes the middle response. The save then has to move "Response 2" from number 2 to number
    // 1 and delete the row that is left over at the end.
    loaded->Responses().erase(loaded->Responses().begin() + 1);
    Save(*loaded);
    EXPECT_EQ(StoredResponseNumbers(), QList<int>({0, 1}));
    auto again = Load();
    ASSERT_EQ(again->Responses().size(), 2u);
    EXPECT_EQ(PlainText(again->Responses()[0]->Text()), QStringLiteral("Response 0"));
    EXPECT_EQ(PlainText(again->Responses()[1]->Text()), QStringLiteral("Response 2"));
    EXPECT_EQ(again->Responses()[1]->ResponseNo(), 1);
}

TEST_P(OSCEItemRows, RemovingTheLastResponseDeletesItsRow)
{
    auto item = ItemWith({{"0", "1"}});
    Save(*item);
    ASSERT_EQ(StoredResponseNumbers(), QList<int>({0}));
    auto loaded = Load();
    ASSERT_EQ(loaded->Responses().size(), 1u);
    loaded->Responses().clear();
    // With no responses left there is nothing to write, but the row from the first save must still
    // go, or the response would be back at the next load.
    Save(*loaded);
    EXPECT_TRUE(StoredResponseNumbers().isEmpty());
}

TEST_P(OSCEItemRows, ItemSettingsSurviveTheRow)
{
    TOSCEStationDetail detail;
    detail.SetGradeText(Lines({"fail", "borderline", "pass"}));
    detail.SetGradeScore(Lines({"0", "1", "2"}));
    auto item = ItemWith({{"0", "1"}}, &detail);
    item->SetText(Rtf(QStringLiteral("Takes a history")));
    item->SetMaxScore(4);
    item->SetBonusMarks(0.5f);
    item->SetTopic(2);
    item->SetNoTickBox(true);
    item->SetBorderLine(blDot);
    item->SetRespBorderStyle(rbsEach);
    item->SetResponseBoxSize(3);
    // The item took these texts over from the station when it was created.
    EXPECT_EQ(Strings(item->GradeText()), QStringList({"fail", "borderline", "pass"}));
    Save(*item);
    auto loaded = Load();
    // The loaded item has no station detail, so the grade texts can only have come from the item's
    // own row.
    EXPECT_TRUE(loaded->Compare(item.get()));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[osceit] WHERE [notickbox] = 'T' AND [passmark] IS NULL AND "
                    "[gradetext] = 'fail,borderline,pass'"),
              1);
}

// Examination copies of a station keep the bank's key with an examination number; the bank's own item never
// reads or removes their rows.
TEST_P(OSCEItemRows, TheBanksItemLeavesExaminationCopiesAlone)
{
    auto item = ItemWith({{"0", "1"}});
    Save(*item);
    // Has the same key as the bank's response except for the examination number. Its different
    // scale shows at once whose row was read.
    Exec("INSERT INTO [dbo].[osceresp] ([bank], [examno], [qnnumber], [version], [language], [itemnumber], "
         "[responseno], [scorelist]) VALUES ('BANKA', 12, 7, -1, 0, 0, 0, '5,6')");
    auto loaded = Load();
    ASSERT_EQ(loaded->Responses().size(), 1u);
    EXPECT_EQ(Strings(loaded->Responses()[0]->ScoreList()), QStringList({"0", "1"}));
    Save(*loaded);
    // The temporary record set lives until the end of this statement, long enough for Delete to
    // use it.
    loaded->Delete(ItemTable().get());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[osceresp] WHERE [examno] = 12"), 1);
    // One row in all and one for examination 12: the bank's response was deleted and the copy's
    // was not.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[osceresp]"), 1);

    // The copy itself reads its own rows by its examination number.
    TOSCEItem copy;
    copy.SetNumber(7);
    copy.SetVersion(-1);
    // The item takes the examination number as part of its key, and this is what leads it to the
    // copy's responses and away from the bank's.
    copy.SetExamNo(12);
    copy.SetBankName(QStringLiteral("BANKA"));
    // A leftover response with a scale of 9. Loading has to replace it and not add to it, so a
    // single response is expected below.
    copy.Responses().push_back(MakeResponse({"9"}));
    Exec("INSERT INTO [dbo].[osceit] ([bank], [examno], [qnnumber], [version], [language], [itemnumber]) "
         "VALUES ('BANKA', 12, 7, -1, 0, 0)");
    TRecordset rs;
    rs.SetCommandType(cmdText);
    rs.SetCommandText(QStringLiteral("SELECT * FROM [dbo].[osceit] WHERE [examno] = 12"));
    rs.SetUpdateTable(QStringLiteral("osceit"));
    rs.Open();
    ASSERT_TRUE(copy.LoadFromFile(&rs));
    ASSERT_EQ(copy.Responses().size(), 1u);
    EXPECT_EQ(Strings(copy.Responses()[0]->ScoreList()), QStringList({"5", "6"}));
}

TH_INSTANTIATE_DB_TEST(OSCEItemRows);

} // namespace
