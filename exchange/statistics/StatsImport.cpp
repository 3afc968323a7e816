#include "exchange/statistics/StatsImport.h"

#include "data/Audit.h"
#include "data/DbTransaction.h"
#include "data/Defaults.h"
#include "data/Lock.h"
#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"
#include "exchange/statistics/StatsRecords.h"
#include "model/Bank.h"
#include "model/BaseQuestion.h"
#include "model/EMQuestion.h"
#include "model/MTFQuestion.h"
#include "model/ModelError.h"
#include "model/OSCEStation.h"
#include "model/Question.h"
#include "model/QuestionStore.h"
#include "model/QuestionStyleFactory.h"
#include "model/SCAQuestion.h"
#include "model/STFQuestion.h"
#include "model/SittingStats.h"
#include "model/StatsRowsBatch.h"
#include "model/StyleVisitor.h"
#include "model/exam/Exam.h"
#include "model/exam/ExamQn.h"
#include "model/exam/ExamQnList.h"
#include "model/exam/ExamStore.h"
#include "util/DateTime.h"
#include "util/Exceptions.h"
#include "util/SysUtils.h"

#include <QIODevice>
#include <QSet>
#include <algorithm>
#include <map>
#include <optional>
#include <tuple>

namespace
{

QChar Letter(int answer)
{
    return answer == 1 ? QLatin1Char('T') : answer == 0 ? QLatin1Char('F') : QLatin1Char('D');
}

QString Key(const QString &bankName, int number)
{
    return bankName.trimmed().toUpper() + QString::number(number);
}

QString QuestionName(const QString &bank, int number)
{
    return QStringLiteral("%1 %2 %3").arg(Defaults->QuestionLabel, bank.trimmed()).arg(number);
}

// A question is live when its new statistics lie within the live bounds; only the single correct answer
// statistics carry the figures the bounds are set for.
bool IsLive(const TQnStats &stats)
{
    bool live = false;
    VisitSomeStyles(stats, [&live](const TSCAQnStats &sca) {
        const TDefaults &d = *Defaults;
        const float facility = sca.Facility();
        const float biserial = sca.PointBiser();
        live = !std::isnan(facility) && !std::isnan(biserial) &&
               (std::isnan(d.LiveFacilityLow) || facility >= d.LiveFacilityLow) &&
               (std::isnan(d.LiveFacilityHigh) || facility <= d.LiveFacilityHigh) &&
               (std::isnan(d.LiveBiserial) || biserial >= d.LiveBiserial);
    });
    return live;
}

} // namespace

std::map<int, std::shared_ptr<TQuestion>> LoadAnswerKeys(const QString &bank, const QList<int> &numbers)
{
    return TQuestionStore::LoadAnswerKeys(bank, numbers);
}

bool FillMapFromQuestion(TQuestionMap &e, const TQuestion &question, const std::vector<int> &chosenItems,
                         TQuestionStyle examStyle)
{
    e.fVersion = question.Version();
    const TBaseQuestion *text = question.Text(Defaults->Language);
    // A station without a text in this language cannot say that it is sat, so it gives no statistics.
    if (!text)
        return !QuestionStyleTraits(question.Style()).Station;
    e.fNumberStyle = text->ItemNumbering();
    bool sat = true;
    VisitEveryStyle(
        *text,
        [&e](const TSCAQuestion &sca) {
            if (sca.Answer() > 0)
                e.fAnswer = QChar(char16_t(sca.Answer()));
            e.fSetItems = 1;
        },
        [&](const TMTFQuestion &mtf) {
            const int count = int(mtf.Items().size());
            std::vector<int> chosen = chosenItems;
            if (chosen.empty())
                for (int i = 0; i < count; ++i)
                    chosen.push_back(i);
            for (int i : chosen)
                if (const TMTFItem *item = mtf.MTFItem(i))
                    e.fAnswer += Letter(item->Answer());
            e.fSetItems = 1;
            // Set item by item, each item is a question of the examination with its own answer.
            if (ItemsCountAsQuestions(question.Style(), examStyle)) {
                e.fSetItems = int(chosen.size());
                e.fItems = count;
            }
        },
        [&e](const TSTFQuestion &stf) {
            e.fAnswer = Letter(stf.Answer());
            e.fSetItems = 1;
        },
        [&e](const TEMQuestion &em) {
            if (const TEMItem *stem = em.Stem(e.fBankItemNo - 1)) {
                if (stem->Multiple()) {
                    for (size_t r = 0; r < stem->Responses().size(); ++r)
                        if (stem->Responses()[r]->Correct())
                            e.fAnswer += QChar(char16_t(r + 1));
                } else if (stem->Answer() > 0)
                    e.fAnswer = QChar(char16_t(stem->Answer()));
            }
            e.fItems = int(em.Items().size());
            e.fSetItems = int(em.Options().size());
        },
        // Only stations that are sat give statistics: header, preparation and rest stations
        // are left out.
        [&sat](const TOSCEStation &station) { sat = StationIsSat(station.StnStyle()); },
        // Written answers have no answer key of their own to set.
        TNothingFor<TSWAQuestion, TEssayQuestion>{});
    return sat;
}

TStatsTarget ExamStatsTarget(TExam &exam)
{
    TStatsTarget t;
    t.Number = exam.ExamNo();
    t.Name = exam.Name();
    t.Date = exam.ExamDate();
    t.Questions = exam.NoOfQuestions();
    t.TestQuestions = exam.NoOfTestQuestions();
    t.RestStations = QuestionStyleTraits(exam.Style()).Station ? exam.NoOfRestStns() : 0;
    t.ExamNos = {exam.ExamNo()};
    return t;
}

int MapDifference(const TQuestionMap &e, const TQuestionMap &m, const QString &expected)
{
    if (!m.fOnFile)
        return mdNotOnFile;
    if (!m.fBankName.trimmed().isEmpty() && m.fBankName.trimmed().compare(e.fBankName.trimmed(), Qt::CaseInsensitive))
        return mdBankName;
    if (m.fBankQnNo != 0 && m.fBankQnNo != e.fBankQnNo)
        return mdBankNumber;
    // The import map's style stands for its file style code, whose records fit the styles the exchange file's
    // table names.
    if (!StyleFitsExchangeStyle(QuestionStyleTraits(m.fStyle).ExchangeStyle, e.fStyle))
        return mdStyle;
    if (expected != m.fAnswer)
        return mdAnswer;
    return mdNone;
}

QString TStatsImportOutcome::StatusText() const
{
    if (!Skipped())
        return QStringLiteral("Import Complete");
    const int skipped = int(NotFound.size() + Locked.size() + StyleMismatch.size() + Unmatched.size());
    return QStringLiteral("Import finished: %1 %2s imported, %3 passed over")
        .arg(Saved)
        .arg(Defaults->QuestionLabel)
        .arg(skipped);
}

QString TStatsImportOutcome::Report() const
{
    QStringList lines;
    auto add = [&lines](const QString &heading, const QStringList &names) {
        if (names.isEmpty())
            return;
        lines << heading;
        for (const QString &n : names)
            lines << QStringLiteral("    ") + n;
    };
    const QString q = Defaults->QuestionLabel;
    add(q + QStringLiteral("s not found in their ") + Defaults->BankLabel + QStringLiteral(":"), NotFound);
    add(q + QStringLiteral("s in use by another user:"), Locked);
    add(q + QStringLiteral("s whose style does not match the file:"), StyleMismatch);
    add(q + QStringLiteral("s of the file that match no ") + Defaults->ExamLabel + QStringLiteral(" ") + q +
            QStringLiteral(":"),
        Unmatched);
    return lines.join(QLatin1Char('\n'));
}

TExamStatsImport::TExamStatsImport(QIODevice &file, TStatsTarget target)
    : fFile(file), fTarget(std::move(target)), fReader(file)
{
}

TExamStatsImport::~TExamStatsImport() = default;

void TExamStatsImport::CheckFile()
{
    fSections.clear();
    fReader.Seek(0);
    while (!fReader.AtEnd()) {
        const qint64 start = fReader.Position();
        if (!fSections.empty() && fReader.Size() - start < TStatsFileReader::SectionStartSize())
            throw EStatsReadError(QStringLiteral("The file holds %1 bytes after its last complete section at "
                                                 "position %2, too few for another section.")
                                      .arg(fReader.Size() - start)
                                      .arg(start),
                                  start);
        fReader.ReadHeader();
        const TTLHVExportExam exam = fReader.ReadExam();
        for (int i = 0; i < exam.NoOfQuestions; ++i)
            fReader.ReadBlock();
        fSections.push_back(start);
    }
    if (fSections.empty())
        throw EStatsReadError(StatsReadErrorText(0), 0);
    fReader.Seek(0);
}

bool TExamStatsImport::ReadImportExam()
{
    fReader.Seek(0);
    fReader.ReadHeader();
    fExamRecord = fReader.ReadExam();
    TDateTime date = 0;
    if (!fExamRecord.DecodeDate(date))
        throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(fExamRecord.TestDate));
    const int excluded = fExamRecord.TestQnsIncluded ? 0 : fTarget.TestQuestions;
    return fExamRecord.TestNo == fTarget.Number && int(date) == int(fTarget.Date) &&
           fExamRecord.TestName == fTarget.Name &&
           fExamRecord.NoOfQuestions == fTarget.Questions - excluded - fTarget.RestStations;
}

void TExamStatsImport::ReadImportQuestions()
{
    fImport.clear();
    for (int i = 0; i < fExamRecord.NoOfQuestions; ++i) {
        const TStatsQuestionBlock block = fReader.ReadBlock();
        TQuestionMap m;
        m.fExamQnNo = block.Question.ExamQnNo;
        m.fBankName = block.Question.BankName;
        m.fBankQnNo = block.Question.BankQnNo;
        m.fStyle = QuestionStyleOfExchangeStyle(block.Question.QnStyle);
        m.fAnswer = block.Answer();
        fImport.push_back(m);
    }
}

void TExamStatsImport::BuildExamQuestionMaps(int examNo)
{
    const std::unique_ptr<TExam> stored = TExamStore().Load(examNo);
    if (!stored)
        return;
    TExam &exam = *stored;
    exam.SetVersion(-1);
    TExamQnList list;
    list.SetConnection(MainConnection());
    list.SetExam(&exam);
    list.Fill();
    // The bank questions are read a bank at a time, at the level of their answers; one that takes only some of
    // its items reads on its own.
    std::map<QString, QList<int>> wanted;
    for (int n = 0; n < list.Count(); ++n) {
        TExamQn *eq = list.Items(n);
        // Each bank is read once for all its questions.
        eq->SetCurrentBank(Bank(eq->BankName()));
        QList<int> &numbers = wanted[eq->BankName().trimmed().toUpper()];
        if (eq->ItemList().Count() == 0 && eq->CurrentBank() && !numbers.contains(eq->BankQnNo()))
            numbers << eq->BankQnNo();
    }
    std::map<QString, std::map<int, std::shared_ptr<TQuestion>>> read;
    for (const auto &[bank, numbers] : wanted)
        read[bank] = LoadAnswerKeys(bank, numbers);
    std::shared_ptr<TQuestion> question;
    QString previousBank;
    int previousNumber = 0;
    bool loaded = false;
    int included = 0;
    for (int n = 0; n < list.Count(); ++n) {
        TExamQn *eq = list.Items(n);
        TQuestionMap e;
        e.fExamNo = examNo;
        e.fExamQnNo = exam.GetExamQnNo(eq->ExamQnNo());
        e.fBankName = eq->BankName();
        e.fBankQnNo = eq->BankQnNo();
        e.fBankItemNo = eq->BankItemNo();
        e.fStyle = eq->Style();
        e.fTestQn = eq->TestQn();
        if (e.fTestQn && !fExamRecord.TestQnsIncluded)
            continue;
        bool duplicate = false;
        for (const TQuestionMap &other : fExam)
            duplicate = duplicate || (other.fExamNo == e.fExamNo && other.fExamQnNo == e.fExamQnNo);
        if (duplicate)
            continue;
        const bool same =
            loaded && previousBank.compare(e.fBankName, Qt::CaseInsensitive) == 0 && previousNumber == e.fBankQnNo;
        if (!same) {
            if (eq->ItemList().Count() == 0 && eq->CurrentBank()) {
                const std::map<int, std::shared_ptr<TQuestion>> &ofBank = read[e.fBankName.trimmed().toUpper()];
                const auto found = ofBank.find(e.fBankQnNo);
                question = found == ofBank.end() ? nullptr : found->second;
                loaded = question != nullptr;
            } else {
                question = std::make_shared<TQuestion>();
                loaded = LookUpBankQuestion(*eq, question.get(), llAnswerKeys);
            }
            previousBank = e.fBankName;
            previousNumber = e.fBankQnNo;
            // The statistics are stored with the same load: their records need the row and the texts only.
            if (loaded)
                fBankQuestions.emplace(Key(e.fBankName, e.fBankQnNo), question);
        }
        if (!loaded)
            continue;
        std::vector<int> chosen;
        for (const auto &item : eq->ExamItems())
            chosen.push_back(item->ItemNo());
        if (!FillMapFromQuestion(e, *question, chosen, exam.Style()))
            continue;
        e.fOnFile = true;
        fExam.push_back(e);
        ++included;
    }
}

TCustomBank *TExamStatsImport::Bank(const QString &name)
{
    std::unique_ptr<TCustomBank> &bank = fBanks[name.trimmed().toUpper()];
    if (!bank) {
        bank = std::make_unique<TCustomBank>();
        // A bank that does not load is left to the question's own look-up, which reports it.
        if (!bank->LoadFromDatabase(MainConnection(), name)) {
            bank.reset();
            fBanks.erase(name.trimmed().toUpper());
            return nullptr;
        }
    }
    return bank.get();
}

void TExamStatsImport::ClearImportMatches()
{
    for (TQuestionMap &m : fImport)
        m.fHandled = false;
}

namespace
{

// A bank question's key, its bank name compared as a case-insensitive comparison compares it.
QString MatchKey(const QString &bankName, int bankQnNo)
{
    return QStringLiteral("%1|%2").arg(bankName.trimmed().toCaseFolded()).arg(bankQnNo);
}

} // namespace

bool TExamStatsImport::FileNumbersExamQuestions() const
{
    // The blocks carry the examination question each answers; they are the examination's own numbers only where
    // the file is of one examination (a manifest's papers number their questions each from the start) and no two
    // blocks claim one question.
    if (fTarget.ExamNos.size() != 1 || fImport.empty())
        return false;
    QSet<int> seen;
    for (const TQuestionMap &m : fImport)
        if (m.fExamQnNo <= 0 || seen.contains(m.fExamQnNo))
            return false;
        else
            seen.insert(m.fExamQnNo);
    return true;
}

bool TExamStatsImport::FindImportMatches(const TQuestionMap &e, const QHash<QString, std::vector<int>> &byQuestion,
                                         bool byNumber, std::vector<int> &matches)
{
    matches.clear();
    const auto named = byQuestion.constFind(MatchKey(e.fBankName, e.fBankQnNo));
    if (named == byQuestion.constEnd())
        return false;
    // Each stem is an examination question of its own, matched with a block of its own: the one the file gives
    // the examination question's number where it numbers them, so that a stem the file leaves out does not take
    // the next stem's figures.
    const bool oneBlock = QuestionStyleTraits(e.fStyle).ItemsAreExamQuestions;
    for (const int i : *named) {
        TQuestionMap &m = fImport[size_t(i)];
        if (m.fHandled || (oneBlock && byNumber && m.fExamQnNo != e.fExamQnNo))
            continue;
        m.fHandled = true;
        matches.push_back(int(i));
        if (oneBlock)
            break;
    }
    return !matches.empty();
}

std::vector<TMapPair> TExamStatsImport::MatchPairs()
{
    ClearImportMatches();
    for (TQuestionMap &m : fImport)
        m.fListPos = -1;
    const bool byNumber = FileNumbersExamQuestions();
    // The blocks of each bank question the file names, in the file's order.
    QHash<QString, std::vector<int>> byQuestion;
    for (size_t i = 0; i < fImport.size(); ++i)
        byQuestion[MatchKey(fImport[i].fBankName, fImport[i].fBankQnNo)].push_back(int(i));
    // Every examination question first takes the blocks that name its bank question; only then do those left over
    // go to the examination questions no block named, so that a block is never taken by position from the later
    // examination question that it names.
    std::vector<std::vector<int>> matched(fExam.size());
    std::vector<char> named(fExam.size(), 0), shared(fExam.size(), 0);
    // The blocks that named each bank question (each stem of one), for another examination question of the same
    // bank question: a question two papers of a manifest share, whose blocks the first paper took, is in the file.
    std::map<std::tuple<QString, int, int>, std::vector<int>> taken;
    const auto keyOf = [](const TQuestionMap &e) {
        return std::make_tuple(e.fBankName.trimmed().toUpper(), e.fBankQnNo, e.fBankItemNo);
    };
    for (size_t ei = 0; ei < fExam.size(); ++ei)
        if (FindImportMatches(fExam[ei], byQuestion, byNumber, matched[ei])) {
            named[ei] = 1;
            taken.emplace(keyOf(fExam[ei]), matched[ei]);
        }
    for (size_t ei = 0; ei < fExam.size(); ++ei) {
        if (named[ei])
            continue;
        std::vector<int> &matches = matched[ei];
        if (const auto before = taken.find(keyOf(fExam[ei])); before != taken.end()) {
            matches = before->second;
            shared[ei] = 1;
            continue;
        }
        // By position: the first block no examination question has taken, so that no block is used twice; where
        // the file numbers the examination questions, only the block of this one's number.
        for (size_t i = 0; i < fImport.size() && matches.empty(); ++i)
            if (!fImport[i].fHandled && (!byNumber || fImport[i].fExamQnNo == fExam[ei].fExamQnNo)) {
                fImport[i].fHandled = true;
                matches.push_back(int(i));
            }
    }
    std::vector<TMapPair> pairs;
    for (size_t ei = 0; ei < fExam.size(); ++ei) {
        const TQuestionMap &e = fExam[ei];
        const std::vector<int> &matches = matched[ei];
        if (matches.empty()) {
            TMapPair p;
            p.Exam = int(ei);
            pairs.push_back(p);
            continue;
        }
        // Each block answers the whole question, or, delivered item by item, the items in turn from the first:
        // a question delivered more than once starts again at its first item.
        int at = 0;
        for (size_t j = 0; j < matches.size(); ++j) {
            TQuestionMap &m = fImport[size_t(matches[j])];
            if (!shared[ei])
                m.fListPos = int(ei);
            TMapPair p;
            p.Exam = int(ei);
            p.Import = matches[j];
            const int length = int(m.fAnswer.size());
            if (length > 0 && length < int(e.fAnswer.size())) {
                if (at + length > int(e.fAnswer.size()))
                    at = 0;
                p.Index = at;
                p.Expected = e.fAnswer.mid(at, length);
                at += length;
            } else {
                p.Expected = e.fAnswer;
            }
            p.Difference = MapDifference(e, m, p.Expected);
            pairs.push_back(p);
        }
    }
    ClearImportMatches();
    return pairs;
}

namespace
{

QString NotCheckedPrefix()
{
    return QStringLiteral("The %1s of the file could not be checked: ").arg(Defaults->QuestionLabel);
}

} // namespace

QString QuestionsNotCheckedText(const QString &reason)
{
    const QString lost = QStringLiteral("The connection to the database was lost");
    if (reason.startsWith(lost, Qt::CaseInsensitive))
        return NotCheckedPrefix() + QStringLiteral("the connection to the database was lost") + reason.mid(lost.size());
    if (reason.contains(lost, Qt::CaseInsensitive) || !MainConnection().isOpen())
        return NotCheckedPrefix() + QStringLiteral("the connection to the database was lost: ") + reason;
    return NotCheckedPrefix() + reason;
}

bool LookUpBankQuestion(TExamQn &source, TQuestion *question, int level)
{
    ClearLastError();
    if (source.GetPartialQn(question, level))
        return true;
    // A read that failed is told apart from a question that is not there.
    const QString failure = LastError();
    ClearLastError();
    if (!failure.isEmpty())
        throw EDatabaseError(QuestionsNotCheckedText(failure));
    return false;
}

bool TExamStatsImport::CheckImportQuestions()
{
    try {
        return CheckQuestionsAgainstBanks();
    } catch (const EDatabaseError &e) {
        if (e.Message().startsWith(NotCheckedPrefix()))
            throw;
        throw EDatabaseError(QuestionsNotCheckedText(e.Message()));
    }
}

bool TExamStatsImport::CheckQuestionsAgainstBanks()
{
    // The look-ups read together: on the embedded database the file is locked and checked once for them all.
    TReadTransaction reads(MainConnection());
    fExam.clear();
    fBankQuestions.clear();
    for (int examNo : fTarget.ExamNos)
        BuildExamQuestionMaps(examNo);
    // The file's questions are in their banks: those the examination's load read as they stand, the others by one
    // look-up per bank the file names, for all of them.
    std::map<QString, QList<int>> numbersOf;
    std::map<QString, QSet<int>> found;
    for (const TQuestionMap &m : fImport) {
        if (m.fBankQnNo == 0 || found[m.fBankName].contains(m.fBankQnNo) ||
            numbersOf[m.fBankName].contains(m.fBankQnNo))
            continue;
        if (fBankQuestions.count(Key(m.fBankName, m.fBankQnNo)))
            found[m.fBankName].insert(m.fBankQnNo);
        else
            numbersOf[m.fBankName] << m.fBankQnNo;
    }
    for (const auto &[bank, numbers] : numbersOf)
        found[bank].unite(TSittingStats::CurrentNumbers(bank, numbers));
    for (TQuestionMap &m : fImport)
        m.fOnFile = m.fBankQnNo != 0 && found[m.fBankName].contains(m.fBankQnNo);
    // Every examination map has its import maps and every import map its examination map. (A count of maps
    // on each side would refuse the statements of a true/false question delivered one by one.)
    bool agree = !fImport.empty() || fExam.empty();
    for (const TMapPair &p : MatchPairs())
        agree = agree && p.Import >= 0 && p.Difference == mdNone;
    for (const TQuestionMap &m : fImport)
        agree = agree && m.fListPos >= 0;
    return agree;
}

struct TStatsWriter::TPlanned {
    std::shared_ptr<TQuestion> Question;
    std::unique_ptr<TQnStats> Stats;
    TLock *Lock = nullptr;
    bool Saved = false;
};

TStatsWriter::TStatsWriter(IPrompts &prompts, const QString &userName)
    : fPrompts(prompts),
      fLocks(std::make_unique<TLocks>(MainConnection(), Defaults->QuestionLabel, userName, QStringLiteral("qn"))),
      fStored(std::make_unique<TSittingStats>())
{
}

TStatsWriter::~TStatsWriter()
{
    // A run that wrote gave its locks back with its commit: nothing is left to give back.
    bool held = false;
    for (int i = 0; i < fLocks->Count() && !held; ++i)
        held = fLocks->Items(i)->Valid();
    if (!held)
        return;
    // All the locks go in one transaction: one commit for the lot rather than one per question.
    try {
        TTransaction transaction(MainConnection());
        fLocks->ReleaseAll();
        transaction.Commit();
    } catch (const std::exception &) {
        // A lock left behind is one the holder's next session gives back, or this session takes again; the
        // import's outcome stands, and a destructor must not end the program (the server may be away).
        try {
            fLocks->ReleaseAll();
        } catch (const std::exception &) {
        }
    }
}

bool TStatsWriter::Declined(const QString &bankName, int number) const
{
    return fDeclined.contains(QuestionName(bankName, number));
}

void TStatsWriter::ReadStored(const std::vector<std::pair<const TQuestion *, const TQnStats *>> &planned)
{
    // A sitting holds a style or two of the seven: the tables of the others would be read for nothing.
    std::map<std::pair<int, QString>, std::pair<QList<int>, QStringList>> ofSitting;
    for (const auto &[question, stats] : planned) {
        if (!question || !stats || stats->TestNo() == 0)
            continue;
        const QString table = StyleStatsTableNames[question->Style()];
        if (table.isEmpty())
            continue;
        auto &[numbers, tables] = ofSitting[{stats->TestNo(), question->BankName().trimmed().toUpper()}];
        numbers << question->Number();
        if (!tables.contains(table))
            tables << table;
    }
    for (const auto &[sitting, wanted] : ofSitting)
        fStored->ReadStored(sitting.first, sitting.second, wanted.first, wanted.second);
}

bool TStatsWriter::Add(std::shared_ptr<TQuestion> question, std::unique_ptr<TQnStats> stats,
                       TStatsImportOutcome &outcome)
{
    const QString name = QuestionName(question->BankName(), question->Number());
    if (fDeclined.contains(name))
        return false;
    if (question->Text(Defaults->Language) && stats->TestNo() != 0) {
        const QString table = StyleStatsTableNames[question->Style()];
        if (!table.isEmpty())
            fStored->ReadStored(stats->TestNo(), question->BankName(), {question->Number()}, {table});
        if (fStored->Stored(*question, *stats)) {
            TPromptQuestion ask;
            ask.Text = QStringLiteral("%1 statistics for %2 %3 have already been imported.\nOverwrite with these "
                                      "statistics?")
                           .arg(Defaults->ExamLabel, Defaults->QuestionLabel)
                           .arg(question->Number());
            if (!IsYes(fOverwrite.Ask(fPrompts, ask))) {
                fDeclined << name;
                outcome.Declined << name;
                return false;
            }
        }
    }
    TPlanned p;
    p.Question = std::move(question);
    p.Stats = std::move(stats);
    fPlan.push_back(std::move(p));
    return true;
}

void TStatsWriter::PlanLocks()
{
    // One lock per bank question, however many records it takes, made in the order of the questions' keys: two
    // imports that share questions take their locks in the same order, so each waits for the other at the first
    // one they share and neither can hold one the other waits for while it waits itself.
    std::map<std::pair<QString, int>, std::vector<TPlanned *>> byKey;
    for (TPlanned &p : fPlan)
        if (!p.Lock)
            byKey[{p.Question->BankName().trimmed().toUpper(), p.Question->Number()}].push_back(&p);
    for (auto &[key, planned] : byKey) {
        TLock *lock = fLocks->AddLock(planned.front()->Question->LockObject(), 0);
        for (TPlanned *p : planned)
            p->Lock = lock;
    }
}

void TStatsWriter::TakeLocks(TStatsImportOutcome &outcome)
{
    fLocks->ObtainAll();
    // A question another user holds is passed over, named once with its holder.
    std::vector<TPlanned> kept;
    QSet<const TLock *> named;
    for (TPlanned &p : fPlan) {
        if (p.Lock->Valid()) {
            kept.push_back(std::move(p));
            continue;
        }
        if (!named.contains(p.Lock)) {
            named.insert(p.Lock);
            outcome.Locked << QStringLiteral("%1 (%2)").arg(QuestionName(p.Question->BankName(), p.Question->Number()),
                                                            p.Lock->UserName());
        }
    }
    fPlan = std::move(kept);
}

std::vector<std::pair<TQuestion *, TQnStats *>> TStatsWriter::NoteChanges(TSittingStats::TRowNote &note)
{
    std::vector<std::pair<TQuestion *, TQnStats *>> records;
    // One moment for the run's change notes: the locale's settings are read once, not for every question. The
    // note goes into the history each row holds when it is written: what was saved in the rows since the questions
    // were read stays.
    const TDateTime now = Now();
    const TFormatSettings local = LocalFormatSettings();
    note.Line = TQuestion::ChangeLine(QStringLiteral("Import"), FormatDateTime(QStringLiteral("hh:nn"), now, local),
                                      FormatDateTime(QStringLiteral("dd/mm/yyyy"), now, local),
                                      QStringLiteral("Statistics imported."));
    note.Unless = QStringLiteral("Statistics imported.");
    note.SetsStatus = Defaults->CheckStatus;
    for (TPlanned &p : fPlan) {
        TQuestion &q = *p.Question;
        q.SetChangedDate(Date());
        if (Defaults->CheckStatus)
            q.SetUserStatusString(IsLive(*p.Stats) ? Defaults->LiveStatus : Defaults->ReviewStatus);
        records.emplace_back(&q, p.Stats.get());
    }
    return records;
}

bool TStatsWriter::WriteSharedLast()
{
    // A question another user has open goes the careful way before anything is written: that user's save rewrites
    // the question's records, this import's among them, so this import must not hold them while it waits for that
    // user's lock.
    if (fLocks->AnyTaken())
        return false;
    // What only this import writes goes first: each question's record of the sitting with the rows below it.
    std::vector<std::pair<TQuestion *, TQnStats *>> records;
    for (const TPlanned &p : fPlan)
        records.emplace_back(p.Question.get(), p.Stats.get());
    const std::unique_ptr<TStatsRowsBatch> batch =
        TSittingStats::WriteRecords(records, std::vector<bool>(records.size(), true));
    // Then what another import of the same questions writes too, each a statement for all of them, just before the
    // commit: the locks (where two imports meet, the later waits here for the earlier's commit), the questions'
    // rows read again and written, and the item-statistics sums made anew from every sitting's rows committed.
    // A user who opened one of the questions meanwhile is met here, without waiting for that user's save: the lock
    // that user holds is refused at once, and the careful way below names the holder.
    fLocks->ObtainAll();
    for (const TPlanned &p : fPlan)
        if (!p.Lock->Valid())
            return false;
    TSittingStats::TRowNote note;
    records = NoteChanges(note);
    const std::vector<bool> written = TSittingStats::WriteRows(records, &note);
    if (std::find(written.begin(), written.end(), false) != written.end())
        return false;
    batch->RebuildSums();
    for (TPlanned &p : fPlan)
        p.Saved = true;
    return fLocks->ReleaseAll();
}

void TStatsWriter::Write(TStatsImportOutcome &outcome, const QString &auditFormat, bool auditExamNo)
{
    QSqlDatabase &db = MainConnection();
    PlanLocks();
    for (const TPlanned &p : fPlan)
        fPrompts.Progress(
            QStringLiteral("Saving %1 %2 Statistics.").arg(Defaults->QuestionLabel).arg(p.Question->Number()));
    bool written = false;
    if (!fPlan.empty()) {
        // Most runs meet no lock of another user and no question deleted since it was read: those hold the rows that
        // other imports share only for the last few statements.
        const bool outermost = !InTransaction(db);
        TTransaction transaction(db);
        try {
            written = WriteSharedLast();
        } catch (const ESqlError &e) {
            // A user who opened a question and saved it within those few statements may still meet this import
            // the other way round, and the server stop this import to end their wait: it kept nothing of it, so
            // the careful way below runs it again (inside a caller's transaction nothing more can be kept).
            if (!outermost || e.SqlError().nativeErrorCode() != QLatin1String("40P01"))
                throw;
            transaction.Rollback();
        }
        if (written)
            transaction.Commit();
    }
    if (!written) {
        // Otherwise the transaction above was undone, and this one takes the locks first to learn what is left out.
        fLocks->Forget();
        for (TPlanned &p : fPlan)
            p.Saved = false;
        // The locks are taken, the statistics written and the locks given back in one transaction: while it runs
        // no one else can take a lock of these questions (their lock rows are written), and one commit serves the
        // lot. A question another user holds is left out.
        TTransaction transaction(db);
        TakeLocks(outcome);
        TSittingStats::TRowNote note;
        const std::vector<std::pair<TQuestion *, TQnStats *>> records = NoteChanges(note);
        const std::vector<bool> saved = TSittingStats::Write(records, &note);
        for (size_t i = 0; i < fPlan.size(); ++i) {
            fPlan[i].Saved = saved[i];
            if (!saved[i])
                outcome.NotFound << QuestionName(fPlan[i].Question->BankName(), fPlan[i].Question->Number());
        }
        fLocks->ReleaseAll();
        transaction.Commit();
    }
    // The audit lines of the run go in together.
    std::optional<TTransaction> audits;
    if (Defaults->AuditEnabled)
        audits.emplace(db);
    for (const TPlanned &p : fPlan) {
        if (!p.Saved)
            continue;
        ++outcome.Saved;
        if (Defaults->AuditEnabled) {
            const QString bank = p.Question->BankName();
            const int testNo = p.Stats->TestNo();
            QString text = QString(auditFormat)
                               .arg(Defaults->QuestionLabel)
                               .arg(p.Question->Number())
                               .arg(Defaults->BankLabel, bank);
            if (auditExamNo)
                text = text.arg(Defaults->ExamLabel).arg(testNo);
            Defaults->Audit(text, bank, auditExamNo ? testNo : 0);
        }
    }
    if (audits)
        audits->Commit();
    fPlan.clear();
}

TStatsImportOutcome TExamStatsImport::Import(IPrompts &prompts, const QString &userName)
{
    TStatsImportOutcome outcome;
    if (fSections.empty())
        CheckFile();
    // The matching decides which examination question each block belongs to; it holds for every section.
    MatchPairs();
    for (const TQuestionMap &m : fImport)
        if (m.fListPos < 0)
            outcome.Unmatched << QuestionName(m.fBankName, m.fBankQnNo) +
                                     QStringLiteral(" (%1 %2)").arg(Defaults->ExamLabel).arg(m.fExamQnNo);
    TStatsWriter writer(prompts, userName);
    {
        TReadTransaction reads(MainConnection());
        for (qint64 start : fSections)
            ImportSection(start, prompts, writer, outcome);
    }
    // Everything is asked; now it is written, all or nothing.
    writer.Write(outcome, QStringLiteral("%1 %2 in %3 %4 statistics imported for %5 %6"), true);
    prompts.Progress(outcome.StatusText());
    return outcome;
}

void TExamStatsImport::ImportSection(qint64 start, IPrompts &prompts, TStatsWriter &writer,
                                     TStatsImportOutcome &outcome)
{
    fReader.Seek(start);
    fReader.ReadHeader();
    const TTLHVExportExam section = fReader.ReadExam();
    TDateTime date = 0;
    if (!section.DecodeDate(date))
        throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(section.TestDate));
    prompts.Progress(QStringLiteral("Reading %1 Statistics.").arg(Defaults->QuestionLabel));

    // The bank question of each block: the file's, or the examination question's where the file leaves it out.
    struct TBlockQn {
        QString Bank;
        int Number = 0;
        const TQuestionMap *Exam = nullptr;
    };
    const int blocks = section.NoOfQuestions;
    std::vector<TBlockQn> qns(size_t(std::max(0, blocks)));
    for (int i = 0; i < blocks && i < int(fImport.size()); ++i) {
        const TQuestionMap &m = fImport[size_t(i)];
        if (m.fListPos < 0)
            continue;
        const TQuestionMap &e = fExam[size_t(m.fListPos)];
        qns[size_t(i)].Exam = &e;
        qns[size_t(i)].Bank = m.fBankName.trimmed().isEmpty() ? e.fBankName : m.fBankName;
        qns[size_t(i)].Number = m.fBankQnNo == 0 ? e.fBankQnNo : m.fBankQnNo;
    }
    auto sameQn = [](const TBlockQn &a, const TBlockQn &b) {
        return a.Exam && b.Exam && a.Number == b.Number && a.Bank.compare(b.Bank, Qt::CaseInsensitive) == 0;
    };

    // Reading pass: one statistics object per bank question.
    std::map<QString, std::unique_ptr<TQnStats>> built;
    std::vector<QString> order;
    TStatsCombiner combiner;
    QStringList warned;
    for (int i = 0; i < blocks; ++i) {
        const TStatsQuestionBlock block = fReader.ReadBlock();
        const TBlockQn &qn = qns[size_t(i)];
        if (!qn.Exam)
            continue;
        const TQuestionMap &e = *qn.Exam;
        const QString key = Key(qn.Bank, qn.Number);
        TStatsBlockContext c;
        c.TestNo = fTarget.Manifest ? fTarget.Number : e.fExamNo;
        c.TestDate = date;
        c.TestName = section.TestName;
        c.Subject = section.Subject;
        c.Filter = section.Filter;
        c.BankName = qn.Bank;
        c.Number = qn.Number;
        c.Version = e.fVersion;
        c.BankItemNo = e.fBankItemNo;
        c.Style = e.fStyle;
        c.Items = e.fItems;
        // A question carries its item count only where the examination set its items one by one, as questions of
        // its item style.
        const TQuestionStyleTraits &traits = QuestionStyleTraits(e.fStyle);
        c.ExamStyle = traits.HasItemStyle() && e.fItems > 0 ? traits.ItemStyle : e.fStyle;
        c.NewQuestion = i == 0 || !sameQn(qns[size_t(i - 1)], qn);
        c.LastBlock = i + 1 >= blocks || !sameQn(qns[size_t(i + 1)], qn);
        if (!StyleCompatible(block.Question.QnStyle, e.fStyle)) {
            const QString name = QuestionName(qn.Bank, qn.Number);
            if (!warned.contains(name)) {
                warned << name;
                outcome.StyleMismatch << name;
                prompts.Tell(QStringLiteral("%1 %2 style (%3) does not match imported file style (%4). Statistics will "
                                            "not be imported.")
                                 .arg(Defaults->QuestionLabel)
                                 .arg(qn.Number)
                                 .arg(QuestionStyleNames[e.fStyle], ExchangeStyleName(block.Question.QnStyle)),
                             TPromptKind::Warning);
            }
            continue;
        }
        auto found = built.find(key);
        std::unique_ptr<TQnStats> made =
            combiner.AddBlock(block, c, found == built.end() ? nullptr : found->second.get());
        if (made) {
            built[key] = std::move(made);
            order.push_back(key);
        }
    }

    // Saving pass, without writing: which questions take their statistics, after the user's word. The questions
    // are found first, so that the records stored are read for their styles alone.
    std::vector<std::pair<std::shared_ptr<TQuestion>, std::unique_ptr<TQnStats>>> planned;
    for (const QString &key : order) {
        std::unique_ptr<TQnStats> &stats = built[key];
        const QString bank = stats->BankName();
        const int number = stats->Number();
        if (writer.Declined(bank, number))
            continue;
        std::shared_ptr<TQuestion> question;
        if (const auto loaded = fBankQuestions.find(Key(bank, number)); loaded != fBankQuestions.end())
            question = loaded->second;
        else {
            // A bank question the file names in place of the examination's.
            question = std::make_shared<TQuestion>();
            TExamQn source;
            source.SetBankName(bank);
            source.SetBankQnNo(number);
            source.SetCurrentBank(Bank(bank));
            if (number == 0 || !LookUpBankQuestion(source, question.get(), llAnswerKeys)) {
                outcome.NotFound << QuestionName(bank, number);
                continue;
            }
            fBankQuestions.emplace(Key(bank, number), question);
        }
        planned.emplace_back(std::move(question), std::move(stats));
    }
    std::vector<std::pair<const TQuestion *, const TQnStats *>> read;
    for (const auto &[question, stats] : planned)
        read.emplace_back(question.get(), stats.get());
    writer.ReadStored(read);
    for (auto &[question, stats] : planned)
        writer.Add(std::move(question), std::move(stats), outcome);
}
