/*
 * Works out question orders and button states for the view, and stores changes to an examination's
 * questions. The free functions and TExamQnActionRules compute from their arguments alone; the
 * methods of TExamQuestionsLogic do the storing. Move, Remove, Add and ToggleTest read or check
 * the stored rows inside a TExamWrite, which holds the examination's lock, then commit and only
 * afterwards write audit lines. Positions are one-based, and ExamKey::StoredNumber turns them into
 * the number stored for a version. Audit texts show the version plus 2, so the working copy, -1,
 * appears as 1.
 */
#include "exam/ExamQuestionsLogic.h"

#include "data/Defaults.h"
#include "data/Lock.h"
#include "data/Recordset.h"
#include "model/BankRows.h"
#include "model/LoadLevels.h"
#include "model/Question.h"
#include "model/QuestionStyleFactory.h"
#include "model/exam/Exam.h"
#include "model/exam/ExamError.h"
#include "model/exam/ExamItem.h"
#include "model/exam/ExamQn.h"
#include "model/exam/ExamQnList.h"
#include "model/exam/ExamStore.h"
#include "util/DateTime.h"

#include <QSqlQuery>

#include <algorithm>
#include <memory>

// Bank Maths, question 12, item 3 gives Maths\12\3. The bank's letter case counts here, unlike in
// SameQuestion.
QString TExamQnRowKey::Key() const
{
    return QStringLiteral("%1\\%2\\%3").arg(BankName).arg(BankQnNo).arg(BankItemNo);
}

// Leaves out the item number, so rows for different items of one bank question count as the same
// question.
bool TExamQnRowKey::SameQuestion(const TExamQnRowKey &other) const
{
    return BankQnNo == other.BankQnNo && BankName.compare(other.BankName, Qt::CaseInsensitive) == 0;
}

// Returns the old zero-based row indexes in their new order; target is the one-based place wanted
// for the block. With rows A B C D E, moving D to 2 gives 0,3,1,2,4 and moving A to 3 gives
// 1,2,0,3,4. The result is empty when no valid row is selected or some row found no place.
// reselect receives the keys of the moved rows, and is left as it was for an empty selection.
std::vector<int> MovedOrder(const std::vector<TExamQnRowKey> &rows, const std::vector<int> &selectedRows, int target,
                            QStringList *reselect)
{
    const int n = int(rows.size());
    std::vector<int> selected;
    for (int i : selectedRows)
        if (i >= 0 && i < n && std::find(selected.begin(), selected.end(), i) == selected.end())
            selected.push_back(i);
    std::sort(selected.begin(), selected.end());
    if (selected.empty())
        return {};
    QStringList keys;
    for (int i : selected)
        keys << rows[size_t(i)].Key();
    const int k = int(selected.size());
    // A move onto the block's own place counts as upward, so the block stays where it is.
    const bool up = target <= selected.front() + 1;
    // The last possible start leaves room for the whole block: five rows and a block of two give
    // 4.
    target = std::clamp(target, 1, n - k + 1);

    // Runs of neighbouring rows of one bank question move as units.
    std::vector<std::vector<int>> groups;
    for (int i = 0; i < n; ++i) {
        if (groups.empty() || !rows[size_t(groups.back().front())].SameQuestion(rows[size_t(i)]))
            groups.emplace_back();
        groups.back().push_back(i);
    }
    auto isSelected = [&](int row) { return std::find(selected.begin(), selected.end(), row) != selected.end(); };

    std::vector<int> order;
    std::vector<bool> placed(size_t(n), false);
    auto append = [&](int row) {
        order.push_back(row);
        placed[size_t(row)] = true;
    };
    // The selected block goes in once; a second placing could only duplicate rows.
    bool blockPlaced = false;
    for (const auto &g : groups) {
        const TExamQnRowKey &question = rows[size_t(g.front())];
        int r = -1;
        // r is an index into selected, not a row number: this question's last selected row, or -1
        // when it has none.
        for (int s = int(selected.size()) - 1; s >= 0; --s)
            if (rows[size_t(selected[size_t(s)])].SameQuestion(question)) {
                r = s;
                break;
            }
        const int size = int(g.size());
        const int length = int(order.size());
        // length counts the rows placed so far, without the selected ones. Upward, the block goes
        // in front of an unselected group that reaches target; downward it goes behind, so only
        // target - 1 rows must fit. Moving A to 3 in A B C: at C, length is 1 and 2 <= 1 + 1
        // holds. Downward, a group with selected rows takes the block only if it has more rows
        // than the block.
        const bool inside =
            !blockPlaced && length < target && target - (up ? 0 : 1) <= length + size && (up || r < 0 || k < size);
        if (inside) {
            if (r >= 0) {
                // Here the block lands within a question it has rows of. Unselected rows fill the
                // places before target; the others join the block behind that question's last
                // selected row. Four items, row 0 selected, target 3: rows 1 and 2 are placed, row
                // 3 joins, and the order is 1,2,0,3.
                for (int row : g) {
                    if (isSelected(row))
                        continue;
                    if (int(order.size()) < target - 1)
                        append(row);
                    else
                        selected.insert(selected.begin() + ++r, row);
                }
            } else if (!up) {
                for (int row : g)
                    append(row);
            }
            for (size_t s = 0; s < selected.size(); ++s) {
                append(selected[s]);
                const TExamQnRowKey &current = rows[size_t(selected[s])];
                const bool runEnds = s + 1 == selected.size() || !rows[size_t(selected[s + 1])].SameQuestion(current);
                if (!runEnds)
                    continue;
                // The rest of that bank question's rows follow its moved rows.
                for (int row = 0; row < n; ++row)
                    if (!placed[size_t(row)] && !isSelected(row) && rows[size_t(row)].SameQuestion(current)) {
                        append(row);
                        // These rows were carried along, so they are selected again with the
                        // block.
                        keys << rows[size_t(row)].Key();
                    }
            }
            blockPlaced = true;
        }
        // Groups with selected rows are not added here, since their rows go in with the block. Nor
        // is the group already placed ahead of a downward block.
        if (r < 0 && (!inside || up))
            for (int row : g)
                if (!placed[size_t(row)])
                    append(row);
    }
    if (reselect)
        *reselect = keys;
    // An incomplete order must not be used for renumbering; Move finds no changes in an empty one
    // and writes nothing.
    if (int(order.size()) != n)
        return {};
    return order;
}

// Position 4 gives 3; position 1 has nothing above it and gives 0, which the view takes as no
// move.
int MoveUpTarget(int firstSelectedPosition)
{
    return firstSelectedPosition > 1 ? firstSelectedPosition - 1 : 0;
}

// Position 3 of 5 gives 4; the last position gives 0, again no move.
int MoveDownTarget(int firstSelectedPosition, int rows)
{
    return firstSelectedPosition >= 1 && firstSelectedPosition < rows ? firstSelectedPosition + 1 : 0;
}

// Behind question 103 of an examination that starts at 101 is position 4: 103 - 101 + 2.
int MoveDialogTarget(int toQuestion, int startQn)
{
    return toQuestion - startQn + 2;
}

// With startQn 101, position 4 is displayed as 104; the result, 103, is the number of the row
// before it.
int DropDialogDefault(int droppedOnPosition, int startQn)
{
    return droppedOnPosition + startQn - 2;
}

// Returns indexes into chosen, each with a flag that marks a test question. Take firstPosition 1,
// testQuestionStart 3, one test place and capacities of 1: if only the first of four questions has
// testStatus, the order is 1, 2, then 0 flagged, then 3.
std::vector<TAddingStep> AddingOrder(const std::vector<TChosenQuestion> &chosen, int firstPosition, int testPlaces,
                                     int testQuestionStart, const QString &testStatus)
{
    std::vector<TAddingStep> order;
    std::vector<bool> taken(chosen.size(), false);
    if (testPlaces > 0 && !testStatus.isEmpty()) {
        // Other questions fill the positions before testQuestionStart first, so that the test
        // questions start there. Each counts for at least one position, and those already in the
        // examination are passed over.
        int place = firstPosition;
        for (size_t i = 0; i < chosen.size(); ++i) {
            const TChosenQuestion &q = chosen[i];
            if (!q.InExam && place < testQuestionStart && q.UserStatus != testStatus) {
                order.push_back({int(i), false});
                taken[i] = true;
                place += std::max(1, q.Capacity);
            }
        }
        for (size_t i = 0; i < chosen.size() && testPlaces > 0; ++i) {
            if (!taken[i] && chosen[i].UserStatus == testStatus) {
                order.push_back({int(i), true});
                taken[i] = true;
                testPlaces -= std::max(1, chosen[i].Capacity);
            }
        }
    }
    // Whatever is left keeps its chosen order without the flag, including questions with
    // testStatus for which no test place remained.
    for (size_t i = 0; i < chosen.size(); ++i)
        if (!taken[i])
            order.push_back({int(i), false});
    return order;
}

TExamQnActionRules::TExamQnActionRules(const TExamQnViewState &v)
{
    // Nothing selected counts as single too, so questions can be added to an empty list; commands
    // that need a row test rows as well.
    const bool single = v.Selected <= 1;
    const bool rows = v.Rows > 0;
    const bool locked = v.ExamStatus == esActive;
    // A stored version may be reordered even while the examination is active; the working copy
    // only while it is not active and there is at most one version.
    const bool reorder = (v.Versions <= 1 && !locked) || v.CurrentVersion >= 0;
    const bool changeContent = v.CanModifyExam && !locked && v.Versions <= 1 && v.CurrentVersion < 0;
    const bool move = v.ShowButtons && v.Current && rows && v.CanModifyExam && reorder;
    auto set = [this](const char *name, bool enabled, bool visible = true) {
        fStates[QLatin1String(name)] = {visible, enabled};
    };
    set("actExamQnSelect", single && changeContent);
    set("actExamQnRemove", single && rows && changeContent);
    for (const char *name : {"actExamQnView", "actExamQnPrint", "actExamQnPreview"})
        set(name, single && rows && v.CanViewExam);
    set("actExamQnMoveUp", move && v.Position > 1);
    set("actExamQnMoveDown", move && v.Position < v.Rows);
    set("actExamQnMove", move);
    set("actExamQnRandomise", single && move);
    set("actExamQnTest", single && rows && v.Current && v.CanModifyExam && !locked, v.TestColumnShown);
    set("actExamQnItems", single && rows && v.Current && ItemsChosenWithinQuestion(v.CurrentStyle) && v.CanViewExam);
    for (const char *name : {"actExamQnShowBankNo", "actExamQnShowTestQns"})
        set(name, true, v.DatabaseType == dtParadox);
    set("actExamQnShowColumns", true, v.DatabaseType == dtMSDE);
    fTestChecked = v.Current && v.CurrentTest;
}

// A name without a rule comes back hidden and disabled.
TExamActionState TExamQnActionRules::State(const QString &name) const
{
    const auto it = fStates.find(name);
    return it == fStates.end() ? TExamActionState{false, false} : it->second;
}

TExamQuestionsLogic::TExamQuestionsLogic(QSqlDatabase &db, TExam &exam, int version)
    : fDb(db), fExam(exam), fVersion(version)
{
}

void TExamQuestionsLogic::SetChosenItems(int position, const QList<int> &items, const QString &bankName, int bankQnNo,
                                         qint64 loadedVersion)
{
    {
        // The block ends the write before the audit line; an exception in it skips the line, so
        // only committed items are recorded.
        TExamWrite write(fDb, fExam.ExamNo());
        TExamStore(fDb).ReplaceItems(fExam.ExamNo(), fVersion, ExamKey::StoredNumber(fVersion, position), items,
                                     loadedVersion);
        write.Commit();
    }
    const TDefaults &d = *Defaults;
    Audit(QStringLiteral("Items edited in %1 %2 version %3 %4 %5 from %6 '%7'.")
              .arg(d.ExamLabel)
              .arg(fExam.ExamNo())
              .arg(fVersion + 2)
              .arg(d.QuestionLabel)
              .arg(bankQnNo)
              .arg(d.BankLabel, bankName),
          bankName);
}

void TExamQuestionsLogic::Audit(const QString &text, const QString &bankName)
{
    Defaults->Audit(text, bankName, fExam.ExamNo());
}

TExamQuestionsLogic::TMoveResult TExamQuestionsLogic::Move(const TExamQnList &list, const std::vector<int> &selected,
                                                           int target)
{
    std::vector<TExamQnRowKey> rows;
    for (int i = 0; i < list.Count(); ++i) {
        const TExamQn *qn = list.Items(i);
        rows.push_back({qn->BankName(), qn->BankQnNo(), qn->BankItemNo()});
    }
    TMoveResult result;
    const std::vector<int> order = MovedOrder(rows, selected, target, &result.Reselect);
    std::vector<std::pair<int, int>> numbers;
    // Only rows whose position changes are renumbered: order 0,3,1,2,4 over positions 1 to 5 gives
    // 4 to 2, 2 to 3 and 3 to 4.
    for (size_t i = 0; i < order.size(); ++i) {
        const int position = list.Items(order[i])->ExamQnNo();
        if (position != int(i) + 1)
            numbers.emplace_back(ExamKey::StoredNumber(fVersion, position),
                                 ExamKey::StoredNumber(fVersion, int(i) + 1));
    }
    // An empty order or a block already in place ends here, before any lock is taken.
    if (numbers.empty())
        return result;
    TExamWrite write(fDb, fExam.ExamNo());
    TExamStore store(fDb);
    // A stored version keeps being reordered while locked; the working copy does not.
    if (fVersion < 0)
        store.RefuseLocked(fExam.ExamNo());
    // The order was worked out on the list shown; under the lock it must still be what is stored.
    const std::vector<TExamQnRef> stored = store.Rows(fExam.ExamNo(), fVersion);
    // The sizes are compared first, which keeps stored[i] in range in the loop.
    bool same = int(stored.size()) == list.Count();
    for (int i = 0; same && i < list.Count(); ++i) {
        const TExamQn *qn = list.Items(i);
        same = stored[size_t(i)].StoredNumber == qn->StoredNumber() && stored[size_t(i)].BankQnNo == qn->BankQnNo() &&
               stored[size_t(i)].BankName.compare(qn->BankName(), Qt::CaseInsensitive) == 0;
    }
    if (!same)
        throw EExamError(QStringLiteral("The %1s of %2 %3 have been changed by someone else meanwhile; nothing was "
                                        "moved.")
                             .arg(Defaults->QuestionLabel, Defaults->ExamLabel)
                             .arg(fExam.ExamNo()));
    result.RowsChanged = store.Renumber(fExam.ExamNo(), fVersion, numbers);
    write.Commit();
    result.Written = true;
    Audit(QStringLiteral("Moved %1s in %2 %3 version %4")
              .arg(Defaults->QuestionLabel, Defaults->ExamLabel)
              .arg(fExam.ExamNo())
              .arg(fVersion + 2),
          QString());
    return result;
}

// Returns false and writes nothing when the working copy has no matching row. Otherwise the
// matching rows go from the working copy and the stored versions, and the kept rows close up. With
// rowOnly, a version loses just the row at position, and only if that row is this question.
bool TExamQuestionsLogic::Remove(const QString &bankName, int bankQnNo, int position, bool rowOnly)
{
    const int examNo = fExam.ExamNo();
    TExamStore store(fDb);
    // Which rows go is decided from what the examination holds once its lock is taken.
    TExamWrite write(fDb, examNo);
    store.RefuseLocked(examNo);
    auto rowsOf = [&](int version) {
        std::vector<std::pair<int, bool>> out; // stored number, whether it goes
        for (const TExamQnRef &row : store.Rows(examNo, version)) {
            bool goes = row.BankQnNo == bankQnNo && row.BankName.compare(bankName, Qt::CaseInsensitive) == 0;
            if (rowOnly)
                goes = goes && row.StoredNumber == ExamKey::StoredNumber(version, position);
            out.emplace_back(row.StoredNumber, goes);
        }
        return out;
    };
    {
        const auto working = rowsOf(-1);
        if (std::none_of(working.begin(), working.end(), [](const auto &row) { return row.second; }))
            return false;
    }
    const int lastVersion = store.LastVersion(examNo);
    std::vector<int> removedFrom;
    for (int version = -1; version <= lastVersion; ++version) {
        std::vector<std::pair<int, int>> numbers;
        QList<int> gone;
        int kept = 0;
        // kept numbers the remaining rows in the order read. When 2 and 3 of five positions go, 1
        // stays, 4 becomes 2 and 5 becomes 3.
        for (const auto &[number, goes] : rowsOf(version)) {
            if (goes)
                gone << number;
            else if (const int renumbered = ExamKey::StoredNumber(version, ++kept); renumbered != number)
                numbers.emplace_back(number, renumbered);
        }
        if (gone.isEmpty())
            continue;
        // Deleting comes first, as it frees the numbers the kept rows take over.
        store.DeleteRows(examNo, version, gone);
        store.Renumber(examNo, version, numbers);
        removedFrom.push_back(version);
    }
    write.Commit();
    for (int version : removedFrom)
        Audit(QStringLiteral("Deleted %1 %2 in %3 '%4' from %5 %6 version %7")
                  .arg(Defaults->QuestionLabel)
                  .arg(bankQnNo)
                  .arg(Defaults->BankLabel, bankName, Defaults->ExamLabel)
                  .arg(examNo)
                  .arg(version + 2),
              bankName);
    return true;
}

// Puts each new question at the same position in the working copy and in the stored versions, and
// returns a line for each one already there. An exception leaves before the commit and before any
// audit line.
QStringList TExamQuestionsLogic::Add(const std::vector<TQuestion *> &questions)
{
    const int examNo = fExam.ExamNo();
    TExamStore store(fDb);
    QStringList existing;
    std::vector<std::pair<QString, QString>> added; // audit line, bank name
    {
        // The next position, the versions and the questions already placed are read under the examination's
        // lock, so a second workstation adding at the same time goes after this one.
        TExamWrite write(fDb, examNo);
        store.RefuseLocked(examNo);
        const int lastVersion = store.LastVersion(examNo);
        int position = store.NextPosition(examNo);
        auto rows = store.QuestionTable(examNo);
        // A bank deleted by another user since its questions were listed takes none of them into the
        // examination, which would otherwise name questions nobody can open.
        QStringList checked;
        // The banks are all checked before the first row is appended, so one deleted bank stops
        // the whole addition.
        for (const TQuestion *question : questions) {
            const QString bankName = question->BankName().trimmed();
            if (checked.contains(bankName, Qt::CaseInsensitive))
                continue;
            checked << bankName;
            if (const TBankStatus status = BankRows::StoredStatus(fDb, bankName);
                status == bsDeleted || status == bsNone)
                throw EDatabaseError(
                    QStringLiteral("%1 '%2' has been deleted by another user, so no %3s were added "
                                   "to %4 %5. Choose %3s of another %1.")
                        .arg(Defaults->BankLabel, bankName, Defaults->QuestionLabel, Defaults->ExamLabel)
                        .arg(examNo));
        }
        for (TQuestion *question : questions) {
            const QString &bankName = question->BankName();
            TExamQn found(rows.get());
            found.SetCurrentExam(&fExam);
            // A question already placed uses up no position.
            if (found.FindBankQn(bankName, question->Number()) && found.LoadFromFile()) {
                existing << QStringLiteral("%1 %2 %3 already exists as %4 %5 %6.")
                                .arg(Defaults->BankLabel, Defaults->QuestionLabel)
                                .arg(question->Number())
                                .arg(Defaults->ExamLabel, Defaults->QuestionLabel)
                                .arg(found.StoredNumber());
                continue;
            }
            int rowsTaken = 1;
            for (int version = -1; version <= lastVersion; ++version) {
                TExamQn qn(rows.get());
                qn.SetCurrentExam(&fExam);
                qn.AssignBankQn(position, bankName, question);
                qn.SetVersion(version);
                qn.SetTestQn((question->State() & (1u << qsTest)) != 0);
                rows->Append();
                qn.SaveToFile();
                // Where items are examination questions, the question covers one position per
                // item: placed at 10 with four items, it sends the next one to 14. The minimum of
                // 1 keeps a question without items from sharing its position with the next.
                if (QuestionStyleTraits(qn.Style()).ItemsAreExamQuestions)
                    rowsTaken = std::max(1, qn.ExamItemCount());
                added.emplace_back(QStringLiteral("Added %1 %2 from %3 '%4' to %5 %6 version %7")
                                       .arg(Defaults->QuestionLabel)
                                       .arg(question->Number())
                                       .arg(Defaults->BankLabel, bankName, Defaults->ExamLabel)
                                       .arg(examNo)
                                       .arg(version + 2),
                                   bankName);
            }
            position += rowsTaken;
        }
        write.Commit();
    }
    for (const auto &[line, bankName] : added)
        Audit(line, bankName);
    return existing;
}

// Inverts the test flag of the row at position and, where needed, changes the bank question's
// status with it. Found is false when no row is there. The first reading serves to choose the
// status, because the question's lock is taken before the examination's; the flag is read again
// under the latter.
TExamQuestionsLogic::TTestResult TExamQuestionsLogic::ToggleTest(int position, const QString &userName)
{
    TTestResult result;
    const int examNo = fExam.ExamNo();
    const int number = ExamKey::StoredNumber(fVersion, position);
    TExamStore store(fDb);
    QString bankName;
    int bankQnNo = 0;
    // The row at the position as stored now: its flag is what the toggle inverts.
    auto current = [&](TExamQnRef &row) {
        const std::vector<TExamQnRef> rows = store.Rows(examNo, fVersion);
        const auto it =
            std::find_if(rows.begin(), rows.end(), [&](const TExamQnRef &r) { return r.StoredNumber == number; });
        if (it != rows.end())
            row = *it;
        return it != rows.end();
    };
    {
        TExamQnRef row;
        if (!current(row))
            return result;
        result.Found = true;
        result.Test = !ExamFlag(row.TestQn);
        bankName = row.BankName;
        bankQnNo = row.BankQnNo;
    }
    const TDefaults &d = *Defaults;
    TQuestion question;
    QString status;
    // Setting the flag asks for TestQnStatus. Clearing it asks for UnlockStatus, or
    // NewQuestionStatus when that is empty, but only if the question still has the test status by
    // name or by non-zero number. An empty status leaves the bank question untouched, as when it
    // cannot be loaded.
    if (question.PartialLoadFromDatabase(bankName, bankQnNo, 2, -1)) {
        if (result.Test && !d.TestQnStatus.isEmpty())
            status = d.TestQnStatus;
        else if (!result.Test && !d.TestQnStatus.isEmpty() &&
                 (question.GetUserStatusString().compare(d.TestQnStatus, Qt::CaseInsensitive) == 0 ||
                  (question.UserStatus() != 0 && question.UserStatus() == d.GetUserStatusNo(d.TestQnStatus))))
            status = d.UnlockStatus.isEmpty() ? d.NewQuestionStatus : d.UnlockStatus;
    }
    TLock lock(fDb, d.QuestionLabel, 0, userName, question.LockObject(), QStringLiteral("qn"));
    // The lock is requested only when a status is to change. If it is refused, HeldBy carries the
    // lock's message and the flag is still toggled, without the status.
    if (!status.isEmpty() && !lock.Obtain()) {
        result.HeldBy = lock.Message();
        status.clear();
    }
    {
        TExamWrite write(fDb, examNo);
        store.RefuseLocked(examNo);
        // Read again under the lock: when another workstation toggled the row meanwhile, this toggle inverts
        // what it wrote, and the bank question's status, which that one moved, stays as it is.
        TExamQnRef stored;
        if (!current(stored)) {
            result.Found = false;
            return result;
        }
        if (const bool test = !ExamFlag(stored.TestQn); test != result.Test) {
            result.Test = test;
            status.clear();
        }
        store.SetTestFlag(examNo, fVersion, number, result.Test);
        if (!status.isEmpty()) {
            auto row = BankQuestionRow(bankName, bankQnNo);
            if (!row->IsEmpty()) {
                question.SetUserStatusString(status);
                row->Edit();
                question.PartialSaveToFile(row.get(), bankName, llHeader);
                // row ends with this block while question lives on, so question must not keep
                // using it.
                question.SetTable(nullptr);
                result.StatusChanged = true;
            }
        }
        write.Commit();
    }
    if (result.StatusChanged)
        Audit(QStringLiteral("%1 %2 %3 in %4 '%5' for %6 %7 version %8")
                  .arg(result.Test ? d.TestQnLabel : QStringLiteral("Not ") + d.TestQnLabel, d.QuestionLabel)
                  .arg(bankQnNo)
                  .arg(d.BankLabel, bankName, d.ExamLabel)
                  .arg(examNo)
                  .arg(fVersion + 2),
              bankName);
    return result;
}

void TExamQuestionsLogic::Randomise(QRandomGenerator *random)
{
    // The store does the shuffling and writing; if it throws, no audit line is made.
    TExamStore(fDb).Randomise(fExam.ExamNo(), fVersion, random);
    Audit(QStringLiteral("Randomized %1 %2 version %3").arg(Defaults->ExamLabel).arg(fExam.ExamNo()).arg(fVersion + 2),
          QString());
}

bool TExamQuestionsLogic::ExamExists() const
{
    // Asks the store by number instead of relying on fExam, which was loaded earlier. An
    // examination marked deleted counts as gone, just like one whose status is esNone.
    const int status = TExamStore(fDb).Status(fExam.ExamNo());
    return status != esNone && status != esDeleted;
}

bool TExamQuestionsLogic::StampExam(const QString &changer, TQuestionStyle style)
{
    return TExamStore(fDb).Stamp(fExam, changer, style);
}
