#pragma once
// Questions of every style with every field the editor shows set to something other than its default, stored in
// the test database, and a snapshot of every row that belongs to a question so a test can see that nothing
// stored changed.
#include "bankui/editor/QuestionEdit.h"
#include "data/RowVersion.h"
#include "data/User.h"
#include "document/RtfToHtml.h"
#include "model/Bank.h"
#include "model/EMQuestion.h"
#include "model/EssayQuestion.h"
#include "model/OSCEItem.h"
#include "model/OSCEStation.h"
#include "model/STFQuestion.h"
#include "model/SWAQuestion.h"
#include "tests/model/StyleTestSupport.h"

#include <QApplication>
#include <QPushButton>
#include <QSqlRecord>
#include <QTabBar>
#include <QTabWidget>
#include <map>
#include <set>

// The styles the editor edits here (stations with three person sheets).
inline const std::vector<TQuestionStyle> &EditedStyles()
{
    static const std::vector<TQuestionStyle> styles = {qsSingleCA, qsMultipleTF, qsSingleTF, qsExtended,
                                                       qsEssay,    qsShortEssay, qsOSCE,     qsPMP};
    return styles;
}

inline void FillItemTexts(TBaseQuestion *text, int sheet)
{
    for (int i = 0; i < int(text->Items().size()); ++i) {
        TCustomItem *item = text->GetItem(i);
        item->SetText(Rtf(QStringLiteral("Item %1 of sheet %2").arg(i + 1).arg(sheet)));
        item->SetFeedback(Rtf(QStringLiteral("Good %1").arg(i + 1)));
        item->SetNegFeedback(Rtf(QStringLiteral("Bad %1").arg(i + 1)));
    }
}

// Question `number` of bank BANKA: texts in `languages` languages (person sheets for stations and patient
// management problems), three items, scores away from the bank's defaults, links, review fields and flags.
inline std::unique_ptr<TQuestion> MakeEditorQuestion(TQuestionStyle style, int number, int languages = 1)
{
    const int sheets = (style == qsOSCE || style == qsPMP) ? 3 : languages;
    Defaults->Languages = sheets;
    auto q = std::make_unique<TQuestion>();
    q->SetBankName(QStringLiteral("BANKA"));
    q->SetNumber(number);
    q->SetStyle(style);
    TQuestionBankDefaults defaults;
    defaults.DefaultNoItems = 3;
    defaults.DefaultNoOptions = 4;
    q->CreateQuestion(&defaults);
    if (auto *candidate = dynamic_cast<TOSCEStation *>(q->Text(0))) {
        // A role-play station has all three person sheets.
        candidate->SetStnStyle(ossRolePlay);
        q->CreateQuestion(&defaults);
    }
    q->SetTitle(QStringLiteral("Title %1").arg(number));
    q->SetCreator(QStringLiteral("anna"));
    q->SetSynopsis(QStringLiteral("Synopsis"));
    q->SetCourse(QStringLiteral("Anatomy"));
    q->SetSkill(QStringLiteral("Recall"));
    q->SetSubject(QStringLiteral("Hand"));
    q->SetObjective(QStringLiteral("Bones"));
    q->SetCrossRef(QStringLiteral("X-1"));
    q->SetComments(QStringLiteral("A comment"));
    q->SetStatus(qstActive);
    q->SetQnTime(90);
    q->SetWriterCode(QStringLiteral("WC"));
    q->SetAccessNo(QStringLiteral("AN"));
    q->SetPersonnel(QStringLiteral("One nurse"));
    q->SetEquipment(QStringLiteral("Couch"));
    q->SetFlags(0b101);
    q->Keywords().Add(QStringLiteral("wrist"));
    q->Linked().Add(QStringLiteral("BANKA\\0000000002"));
    for (int k = 0; k < int(q->Texts().size()); ++k) {
        TBaseQuestion *t = q->Text(k);
        t->SetText(Rtf(QStringLiteral("Stem of sheet %1").arg(k)));
        t->SetFeedback(Rtf(QStringLiteral("Feedback %1").arg(k)));
        t->SetNegFeedback(Rtf(QStringLiteral("Negative %1").arg(k)));
        t->SetItemNumbering(nsLowerCase);
        t->SetItemSeparator(QStringLiteral(")"));
        FillItemTexts(t, k);
        if (auto *sca = dynamic_cast<TSCAQuestion *>(t)) {
            sca->SetAnswer(2);
            sca->SetCorrect(NAN);
            sca->SetIncorrect(-0.25f);
            sca->SetPassMark(0.333f);
        } else if (auto *stf = dynamic_cast<TSTFQuestion *>(t)) {
            stf->SetAnswer(1);
            stf->SetCorrect(2.0f);
            stf->SetEbelScore(0.6f);
        } else if (auto *mtf = dynamic_cast<TMTFQuestion *>(t)) {
            mtf->SetCorrect(3.0f);
            mtf->SetPassMark(NAN);
            for (int i = 0; i < int(mtf->Items().size()); ++i)
                mtf->MTFItem(i)->SetAnswer(i % 2);
            mtf->MTFItem(2)->SetStatus(isOmit);
        } else if (auto *em = dynamic_cast<TEMQuestion *>(t)) {
            for (int o = 0; o < int(em->Options().size()); ++o)
                em->Options()[std::size_t(o)]->SetText(Rtf(QStringLiteral("Option %1").arg(o + 1)));
            em->Stem(0)->SetAnswer(3);
            em->Stem(1)->SetAnswer(1);
            em->Stem(1)->Keywords().Add(QStringLiteral("stemword"));
            em->Stem(2)->SetAnswer(4);
        } else if (auto *essay = dynamic_cast<TEssayQuestion *>(t)) {
            essay->SetMaxScore(10.0f);
            essay->SetCCTScore(4.5f);
            for (int i = 0; i < int(essay->Items().size()); ++i) {
                essay->Part(i)->SetAnswer(Rtf(QStringLiteral("Model answer %1").arg(i + 1)));
                essay->Part(i)->SetScore(i == 0 ? NAN : 2.5f);
            }
        } else if (auto *swa = dynamic_cast<TSWAQuestion *>(t)) {
            swa->SetAnswer(Rtf(QStringLiteral("The model answer")));
            swa->SetPassMark(5.0f);
        } else if (auto *stn = dynamic_cast<TOSCEStation *>(t)) {
            stn->SetStnStyle(ossRolePlay);
            stn->SetWeightedScore(20.0f);
            stn->SetDoubleStn(true);
            stn->SetResponseSeparator(QStringLiteral("-"));
            for (int i = 0; i < int(stn->Items().size()); ++i)
                stn->Item(i)->SetRespBorderStyle(i == 0 ? rbsEach : rbsDefault);
        }
    }
    return q;
}

// Every row of every table that holds rows of question `number` of the bank, without identity columns, keyed by
// table name: what a save wrote, to compare before and after.
inline std::map<QString, QStringList> QuestionRows(const QString &bank, int number)
{
    std::map<QString, QStringList> rows;
    QSqlDatabase &db = MainConnection();
    for (const QString &table : db.tables()) {
        const QSqlRecord rec = db.record(table);
        const QString key = rec.indexOf(QStringLiteral("qnnumber")) >= 0                    ? QStringLiteral("qnnumber")
                            : table.compare(QStringLiteral("qn"), Qt::CaseInsensitive) == 0 ? QStringLiteral("number")
                                                                                            : QString();
        if (key.isEmpty() || rec.indexOf(QStringLiteral("bank")) < 0)
            continue;
        QSqlQuery q =
            ExecSql(db, QStringLiteral("SELECT * FROM [dbo].[%1] WHERE [bank] = :b AND [%2] = :n").arg(table, key),
                    {{QStringLiteral(":b"), bank}, {QStringLiteral(":n"), number}});
        QStringList lines;
        while (q.next()) {
            QStringList cells;
            const QSqlRecord r = q.record();
            for (int c = 0; c < r.count(); ++c) {
                const QString name = r.fieldName(c).toLower();
                // Keys, and the count and stamp every save bumps, say nothing about what the question holds.
                if (name == QLatin1String("rid") || name == QLatin1String("id") || name == kRowVersionColumn ||
                    name == kRowChangedByColumn || name == kRowChangedColumn)
                    continue;
                const QVariant value = r.value(c);
                cells << name + QLatin1Char('=') +
                             (value.isNull() ? QStringLiteral("<null>")
                              : value.typeId() == QMetaType::QByteArray
                                  ? QString::fromLatin1(value.toByteArray().toHex())
                                  : value.toString());
            }
            lines << cells.join(QLatin1Char('|'));
        }
        lines.sort();
        if (!lines.isEmpty())
            rows[table.toLower()] = lines;
    }
    return rows;
}

// Saves the edited question over its stored rows.
inline void SaveEdited(TQuestion &q)
{
    auto table = QuestionTable(q.BankName(), q.Number(), q.Version());
    if (table->Eof())
        table->Append();
    else
        table->Edit();
    q.PartialSaveToFile(table.get(), 999);
    q.SetTable(nullptr);
}

// The lines that differ between two snapshots ("-" before, "+" after), empty when they are equal.
inline std::string RowsDiff(const std::map<QString, QStringList> &before, const std::map<QString, QStringList> &after)
{
    QStringList diff;
    std::set<QString> tables;
    for (const auto &[t, rows] : before)
        tables.insert(t);
    for (const auto &[t, rows] : after)
        tables.insert(t);
    for (const QString &t : tables) {
        const QStringList b = before.count(t) ? before.at(t) : QStringList();
        const QStringList a = after.count(t) ? after.at(t) : QStringList();
        for (const QString &line : b)
            if (!a.contains(line))
                diff << QStringLiteral("- ") + t + QStringLiteral(": ") + line;
        for (const QString &line : a)
            if (!b.contains(line))
                diff << QStringLiteral("+ ") + t + QStringLiteral(": ") + line;
    }
    return diff.join(QLatin1Char('\n')).toStdString();
}

// Stores the question of the style and saves it once unedited; returns the rows that save wrote.
inline std::map<QString, QStringList> StoreForEditing(TQuestionStyle style, int number, int languages)
{
    InsertQuestion(*MakeEditorQuestion(style, number, languages));
    SaveEdited(*LoadQuestion(QStringLiteral("BANKA"), number));
    return QuestionRows(QStringLiteral("BANKA"), number);
}

// The edited question equals the stored one, and saving it writes the rows as they were.
inline void ExpectStoredUnchanged(TQuestion &q, const TQuestion &original, const std::map<QString, QStringList> &before)
{
    EXPECT_TRUE(original.Compare(&q));
    EXPECT_TRUE(q.Compare(&original));
    SaveEdited(q);
    EXPECT_EQ(RowsDiff(before, QuestionRows(q.BankName(), q.Number())), "");
}

// A bank, a user and the vocabulary the editor tests read their captions in.
class EditorFormTest : public QuestionDbTest
{
protected:
    void SetUp() override
    {
        QuestionDbTest::SetUp();
        if (IsSkipped())
            return;
        InstallRtfToHtml(); // pictures of texts are written through the document layer
        Defaults->Language = 0;
        Defaults->ShowFeedback = true;
        Defaults->QuestionValidate = false;
        Defaults->QuestionLabel = QStringLiteral("Question");
        Defaults->ItemLabel = QStringLiteral("Item");
        Defaults->CorrectLabel = QStringLiteral("Answer");
        Defaults->OptionLabel = QStringLiteral("Option");
        Defaults->ExamLabel = QStringLiteral("Exam");
        Defaults->Flags.Clear();
        Defaults->Flags.AddObject(QStringLiteral("Reviewed"), std::make_unique<TFlagType>(QStringLiteral("Reviewed")));
        Defaults->Flags.AddObject(QStringLiteral("Pilot"), std::make_unique<TFlagType>(QStringLiteral("Pilot")));
        fBank.SetFileName(QStringLiteral("BANKA"));
    }

    // An editor on a stored question, shown (not modally) so that its pages load as the user would see them.
    std::unique_ptr<TfrmQuestionEdit> Open(TQuestion &q, bool readOnly = false)
    {
        auto form = std::make_unique<TfrmQuestionEdit>();
        form->SetQuestion(&q);
        form->SetCurrentBank(&fBank);
        form->SetCurrentUser(&fUser);
        form->SetReadOnly(readOnly);
        form->show();
        QApplication::processEvents();
        return form;
    }

    // Visits every page of every language tab (storing each as it is left), then presses OK.
    static void VisitAndOK(TfrmQuestionEdit &form)
    {
        for (int tab = 0; tab < form.tabLanguage->count(); ++tab) {
            form.ActivatePage(QStringLiteral("tbsQuestion"));
            EXPECT_TRUE(form.ChangeLanguageTab(tab));
            for (int i = 0; i < form.MainPageControl->count(); ++i)
                if (form.MainPageControl->isTabVisible(i))
                    form.MainPageControl->setCurrentIndex(i);
        }
        form.ActivatePage(QStringLiteral("tbsQuestion"));
        form.btnOK->click();
    }

    TBank fBank;
    TUser fUser;
};

// The editor over stations, in the vocabulary the station tests read their captions in.
class StationEditorTest : public EditorFormTest
{
protected:
    void SetUp() override
    {
        EditorFormTest::SetUp();
        if (IsSkipped())
            return;
        Defaults->QuestLabel = QStringLiteral("Question");
        Defaults->StationLabel = QStringLiteral("Station");
    }
};

// With TH_EDITOR_SHOTS naming a folder, saves the window as <name>.png there, for looking at it.
inline void SaveShot(QWidget &window, const QString &name)
{
    const QString dir = qEnvironmentVariable("TH_EDITOR_SHOTS");
    if (dir.isEmpty())
        return;
    QApplication::processEvents();
    window.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}
