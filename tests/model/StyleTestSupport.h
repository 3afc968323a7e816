#pragma once
// Building, storing and reading questions of any style for the style tests.
#include "tests/model/QuestionTestSupport.h"

#include <cmath>

// A new question of the style with one text per language and the given number of items in each.
inline std::unique_ptr<TQuestion> NewStyleQuestion(TQuestionStyle style, int languages, int items, int number = 5,
                                                   const QString &bank = QStringLiteral("BANKA"))
{
    Defaults->Languages = languages;
    auto q = std::make_unique<TQuestion>();
    q->SetBankName(bank);
    q->SetNumber(number);
    q->SetStyle(style);
    TQuestionBankDefaults defaults;
    defaults.DefaultNoItems = items;
    // The tests give extended matching texts the options they need themselves.
    defaults.DefaultNoOptions = 0;
    q->CreateQuestion(&defaults);
    q->SetTitle(QStringLiteral("Hand"));
    q->SetCreator(QStringLiteral("anna"));
    return q;
}

template <typename T> T *TextOf(const TQuestion &q, int language = 0)
{
    return dynamic_cast<T *>(q.Text(language));
}

template <typename T> T *ItemOf(const TBaseQuestion *text, int index)
{
    return text ? dynamic_cast<T *>(text->GetItem(index)) : nullptr;
}

inline int RowCount(const QString &bracketSql, const TSqlParams &params = {})
{
    return CountRows(MainConnection(), bracketSql, params);
}

inline QList<int> IntColumn(const QString &bracketSql)
{
    QSqlQuery q = ExecSql(MainConnection(), bracketSql);
    QList<int> values;
    while (q.next())
        values << q.value(0).toInt();
    return values;
}
