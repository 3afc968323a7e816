#pragma once
// Building clinical stations (items, responses, sheets) for the model tests, and reading their rows back.
#include "model/OSCEStation.h"
#include "tests/model/QuestionTestSupport.h"

#include <QStringList>
#include <initializer_list>

inline TStringList Lines(std::initializer_list<const char *> lines)
{
    TStringList list;
    for (const char *line : lines)
        list.Add(QString::fromUtf8(line));
    return list;
}

inline QStringList Strings(const TStringList &list)
{
    return list.ToQStringList();
}

// A normal response with the scale lines (texts "r1", "r2", ...) in the group.
inline std::unique_ptr<TCustomOSCEResponse> MakeResponse(std::initializer_list<const char *> scores, int importance = 0,
                                                         const QString &text = QString())
{
    auto r = std::make_unique<TCustomOSCEResponse>();
    r->CreateResponse(0);
    r->ScoreList() = Lines(scores);
    for (int i = 0; i < r->ScoreList().Count(); ++i)
        r->TextList().Add(QStringLiteral("r%1").arg(i + 1));
    r->SetImportance(importance);
    if (!text.isEmpty())
        r->SetText(Rtf(text));
    return r;
}

inline TOSCEItem &AddItem(TOSCEStation &station, const QString &text = QString())
{
    auto item = std::make_unique<TOSCEItem>(station.StationDetail());
    item->CreateItem(int(station.Items().size()));
    if (!text.isEmpty())
        item->SetText(Rtf(text));
    TOSCEItem &ref = *item;
    station.Items().push_back(std::move(item));
    return ref;
}

inline TOSCEItem &ItemOf(TOSCEStation &station, int index)
{
    return *station.Item(index);
}

// The scale of response r of item i.
inline QStringList ScaleOf(TOSCEStation &station, int item, int response)
{
    return Strings(station.Item(item)->Responses()[std::size_t(response)]->ScoreList());
}

// A station question of bank BANKA with the given number of sheets and nothing else.
inline std::unique_ptr<TQuestion> MakeStationQuestion(int sheets, int number = 7)
{
    auto q = std::make_unique<TQuestion>();
    q->SetBankName(QStringLiteral("BANKA"));
    q->SetStyle(qsOSCE);
    TQuestionBankDefaults defaults;
    defaults.DefaultNoItems = 0;
    q->CreateQuestion(&defaults);
    // Further sheets are added as the editor adds them when the station style asks for them.
    for (int k = int(q->Texts().size()); k < sheets; ++k) {
        auto sheet = std::make_unique<TOSCEStation>(q.get());
        sheet->CreateQuestion(&defaults, k);
        q->Texts().push_back(std::move(sheet));
    }
    q->SetNumber(number);
    q->SetTitle(QStringLiteral("History taking"));
    for (int k = 0; k < sheets; ++k)
        dynamic_cast<TOSCEStation *>(q->Text(k))->SetText(Rtf(QStringLiteral("Sheet text %1").arg(k)));
    return q;
}

// Saves the question again over its stored row.
inline void SaveQuestion(TQuestion &q)
{
    auto table = QuestionTable(q.BankName(), q.Number(), q.Version());
    q.PartialSaveToFile(table.get(), 999);
    q.SetTable(nullptr);
}

inline TOSCEStation &Sheet(TQuestion &q, int sheet)
{
    return *dynamic_cast<TOSCEStation *>(q.Text(sheet));
}

class StationDbTest : public QuestionDbTest
{
protected:
    void SetUp() override
    {
        QuestionDbTest::SetUp();
        if (IsSkipped())
            return;
        Defaults->StationLabel = QStringLiteral("Station");
        Defaults->QuestLabel = QStringLiteral("Question");
        Defaults->ItemLabel = QStringLiteral("Item");
        Defaults->PassMarkLabel = QStringLiteral("Pass Mark");
        Defaults->CCTScoreLabel = QStringLiteral("CCT Score");
    }

    int Count(const QString &sql, const TSqlParams &params = {}) { return CountRows(Db(), sql, params); }

    QStringList Column(const QString &sql)
    {
        QStringList values;
        QSqlQuery r = ExecSql(Db(), sql);
        while (r.next())
            values << r.value(0).toString();
        return values;
    }
};
