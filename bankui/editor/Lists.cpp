/*
 * Changes the items, options and statistics of a question in memory and works out which links to
 * add, without touching a widget. Callers count items and options from 1, while the vectors and
 * the damaged-field marks count from 0, hence the many n - 1. Removing or exchanging an entry has
 * to keep three things in step: the list itself, the marks in DamagedFields and the answers that
 * refer to entries by number. The option methods work only on texts that are a TEMQuestion and
 * refuse others. ExpandChosen and NewLinks work on plain strings and are meant to run in that
 * order.
 */
#include "bankui/editor/Lists.h"

#include "model/EMQuestion.h"
#include "model/Question.h"
#include "model/StyleVisitor.h"

#include <cmath>

namespace
{

// The answer after items (or options) n and m changed places.
int Exchanged(int answer, int n, int m)
{
    // With 2 and 3 exchanged, answer 2 becomes 3, 3 becomes 2, and 5 or 0 stays as it is.
    if (answer == n)
        return m;
    if (answer == m)
        return n;
    return answer;
}

std::unique_ptr<TEMResponse> NewResponse(int responseNo)
{
    auto response = std::make_unique<TEMResponse>();
    response->CreateResponse(responseNo);
    return response;
}

} // namespace

TQuestionEditLists::TQuestionEditLists(TQuestion &question) : fQuestion(question) {}

TBaseQuestion *TQuestionEditLists::Text(int language) const
{
    return fQuestion.Text(language);
}

// The visitor sets the pointer only when the text is a TEMQuestion, so null covers both a missing
// text and one of another style. The option methods take null as their signal to refuse.
TEMQuestion *TQuestionEditLists::EMText(int language) const
{
    TEMQuestion *em = nullptr;
    if (TBaseQuestion *text = Text(language))
        VisitSomeStyles(*text, [&](TEMQuestion &extended) { em = &extended; });
    return em;
}

// --- items ---

int TQuestionEditLists::AddItem(int language)
{
    TBaseQuestion *text = Text(language);
    if (!text)
        return 0;
    // The text decides which kind of item it holds; a null item means it takes none, and 0 is
    // returned as for a missing text.
    std::unique_ptr<TCustomItem> item = text->NewItem();
    if (!item)
        return 0;
    const int n = int(text->Items().size()) + 1;
    item->CreateItem(n);
    // Only some texts supply a starting content for a new item; otherwise the item keeps what
    // CreateItem gave it.
    if (const std::optional<QByteArray> stream = text->EditorNewItemText(n))
        item->SetText(*stream);
    item->SetBankName(fQuestion.BankName());
    // The item is empty after the move, so everything has to be set on it before this line.
    text->Items().push_back(std::move(item));
    return n;
}

bool TQuestionEditLists::DeleteItem(int language, int n)
{
    TBaseQuestion *text = Text(language);
    if (!text || n < 1 || n > int(text->Items().size()))
        return false;
    text->Items().erase(text->Items().begin() + (n - 1));
    fQuestion.DamagedFields().ItemRemoved(text->Language(), n - 1);
    // The answer follows its item. With answer 3, deleting item 2 makes it 2, deleting item 3
    // clears it to 0, and deleting item 4 leaves it alone.
    if (const int answer = text->EditorAnswer(); answer == n)
        text->SetEditorAnswer(0);
    else if (answer > n)
        text->SetEditorAnswer(answer - 1);
    return true;
}

bool TQuestionEditLists::MoveItem(int language, int n, bool left)
{
    TBaseQuestion *text = Text(language);
    const int m = left ? n - 1 : n + 1;
    // Both places must exist: moving item 1 left gives m = 0, and moving the last one right gives
    // m one past the size, so both are refused before anything changes.
    if (!text || n < 1 || m < 1 || n > int(text->Items().size()) || m > int(text->Items().size()))
        return false;
    std::swap(text->Items()[std::size_t(n - 1)], text->Items()[std::size_t(m - 1)]);
    fQuestion.DamagedFields().ItemsExchanged(text->Language(), n - 1, m - 1);
    // An answer of 0 names no item and is not written back.
    if (const int answer = text->EditorAnswer(); answer > 0)
        text->SetEditorAnswer(Exchanged(answer, n, m));
    return true;
}

// --- options ---

int TQuestionEditLists::AddOption(int language)
{
    TEMQuestion *em = EMText(language);
    if (!em)
        return 0;
    auto option = std::make_unique<TEMOption>();
    const int n = int(em->Options().size()) + 1;
    option->CreateOption(n);
    option->SetBankName(em->BankName());
    option->SetNumber(em->Number());
    option->SetVersion(em->Version());
    option->SetLanguage(em->Language());
    em->Options().push_back(std::move(option));
    // A stem with multiple answers holds a response for each option, so a new option needs a new
    // response. The loop also fills earlier gaps: with n = 5 and three responses, numbers 4 and 5
    // are added.
    for (int i = 0; i < int(em->Items().size()); ++i)
        if (TEMItem *stem = em->Stem(i); stem && stem->Multiple())
            while (int(stem->Responses().size()) < n)
                stem->Responses().push_back(NewResponse(int(stem->Responses().size()) + 1));
    return n;
}

bool TQuestionEditLists::DeleteOption(int language, int n)
{
    TEMQuestion *em = EMText(language);
    if (!em || n < 1 || n > int(em->Options().size()))
        return false;
    // The text's own DeleteOption does the removal; only the damaged-field marks are moved here.
    em->DeleteOption(n - 1);
    fQuestion.DamagedFields().OptionRemoved(em->Language(), n - 1);
    return true;
}

bool TQuestionEditLists::MoveOption(int language, int n, bool up)
{
    TEMQuestion *em = EMText(language);
    const int m = up ? n - 1 : n + 1;
    const int count = em ? int(em->Options().size()) : 0;
    if (!em || n < 1 || m < 1 || n > count || m > count)
        return false;
    std::swap(em->Options()[std::size_t(n - 1)], em->Options()[std::size_t(m - 1)]);
    fQuestion.DamagedFields().OptionsExchanged(em->Language(), n - 1, m - 1);
    for (int i = 0; i < int(em->Items().size()); ++i) {
        TEMItem *stem = em->Stem(i);
        if (!stem)
            continue;
        // Each stem refers to options by number, so its answer must follow the exchange, or it
        // would point at the other option.
        stem->SetAnswer(Exchanged(stem->Answer(), n, m));
        TEMResponseList &responses = stem->Responses();
        // Responses are matched to options by position. A stem whose response list is too short to
        // hold both positions is left as it is.
        if (stem->Multiple() && n <= int(responses.size()) && m <= int(responses.size()))
            std::swap(responses[std::size_t(n - 1)], responses[std::size_t(m - 1)]);
    }
    return true;
}

void TQuestionEditLists::SyncOptionCount(int language, int count)
{
    TEMQuestion *em = EMText(language);
    if (!em || count < 0)
        return;
    // Options go from the end, so the numbers of those that remain do not change.
    while (int(em->Options().size()) > count) {
        const int last = int(em->Options().size()) - 1;
        em->DeleteOption(last);
        fQuestion.DamagedFields().OptionRemoved(em->Language(), last);
    }
    while (int(em->Options().size()) < count)
        AddOption(language);
    // Responses beyond the options, or missing ones, from before the count was kept in step.
    for (int i = 0; i < int(em->Items().size()); ++i)
        if (TEMItem *stem = em->Stem(i); stem && stem->Multiple()) {
            TEMResponseList &responses = stem->Responses();
            // Shrinking can use resize, but growing goes through NewResponse, because resize alone
            // would add empty pointers.
            if (int(responses.size()) > count)
                responses.resize(std::size_t(count));
            while (int(responses.size()) < count)
                responses.push_back(NewResponse(int(responses.size()) + 1));
        }
}

// --- links ---

QStringList TQuestionEditLists::ExpandChosen(const QStringList &chosen, int self,
                                             const std::function<QStringList(int)> &linksOf)
{
    QStringList result = chosen;
    // The loop runs over chosen and not over result, so links are followed one level only:
    // choosing 7 brings in 9 if 7 links to it, but not the links of 9. Entries that are no number,
    // 0 or the question itself are not followed, yet stay in the result for NewLinks to drop.
    for (const QString &entry : chosen) {
        bool ok = false;
        const int number = entry.trimmed().toInt(&ok);
        if (!ok || number == 0 || number == self || !linksOf)
            continue;
        for (const QString &link : linksOf(number)) {
            const QString trimmed = link.trimmed();
            if (!trimmed.isEmpty() && !result.contains(trimmed))
                result << trimmed;
        }
    }
    return result;
}

QStringList TQuestionEditLists::NewLinks(const QStringList &chosen, int self, const QStringList &linked,
                                         const QStringList &related)
{
    QStringList result;
    for (const QString &entry : chosen) {
        bool ok = false;
        const int number = entry.trimmed().toInt(&ok);
        if (!ok || number == 0 || number == self)
            continue;
        // Writing the number out again gives one spelling to compare, so " 7" and "007" both count
        // as "7" and are added once.
        const QString text = QString::number(number);
        if (!linked.contains(text) && !related.contains(text) && !result.contains(text))
            result << text;
    }
    return result;
}

// --- statistics history ---

int TQuestionEditLists::CompareHistory(const TQnStats &a, const TQnStats &b, int column)
{
    // The result is negative when a comes first. Column 0 puts the newest day first: a on day
    // 45000.75 and b on 45001.25 give 1, so b precedes a. Within a day the time is ignored and the
    // higher test number comes first. Column 1 sorts test numbers upwards, and any other column
    // sorts by subject.
    switch (column) {
    case 0: {
        const int days = int(std::trunc(b.TestDate())) - int(std::trunc(a.TestDate()));
        return days != 0 ? days : b.TestNo() - a.TestNo();
    }
    case 1:
        return a.TestNo() - b.TestNo();
    default:
        return a.Subject().compare(b.Subject(), Qt::CaseInsensitive);
    }
}

// Each text of the question keeps its own statistics, so the entry is removed from all of them, at
// most one per text. The date must match exactly, time of day included, unlike in CompareHistory.
void TQuestionEditLists::DeleteStats(TDateTime testDate, int testNo)
{
    for (int k = 0; k < int(fQuestion.Texts().size()); ++k) {
        TBaseQuestion *text = fQuestion.Text(k);
        if (!text)
            continue;
        TQnStatsList &stats = text->Stats();
        for (int i = int(stats.size()) - 1; i >= 0; --i)
            if (stats[std::size_t(i)]->TestDate() == testDate && stats[std::size_t(i)]->TestNo() == testNo) {
                stats.erase(stats.begin() + i);
                break;
            }
    }
}
