#pragma once
// The windows and writers of the libraries above bankui (examinations, station settings and mark sheets, the
// selection wizard, question imports and exports, and the exchange windows of the examination views: the export
// of an examination, the statistics imports, the exchange files of a manifest's bundle) that a lower window may
// open, in one interface that bankui owns and the program installs once at start beside its other services. An
// entry whose window is not in the program reports itself unavailable: the command that would open it stays
// disabled with the entry's hint and its entry is never called. A library brings its window by overriding
// Available and the entry.
#include "model/Prompts.h"
#include "shell/DialogService.h"
#include "util/StringList.h"
#include "util/TLHVDefs.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QWidget;
class TBank;
class TManifest;
class TOSCEStation;
class TfrmQuestionChild;
class TQuestion;
class TUser;
// document/PrintDefs.h; declared here alone, since the mark-sheet preview has a paper-size type of its own.
enum TForcedOutput : std::uint8_t;

enum THigherWindow {
    hwExamination,
    hwStation,
    hwMarkSheet,
    hwSelection,
    hwImport,
    hwExport,
    hwStationItem,
    hwExamExport,
    hwImportStatistics,
    hwManifestExport,
    hwManifestImport
};

// What the questions view hands to the question export window: the checked questions, loaded in full and
// locked for as long as the window is open.
struct TQuestionExportRequest {
    TBank *Bank = nullptr;
    TfrmQuestionChild *SenderForm = nullptr;
    bool FromExam = false;
    // Every question's style can go to QTI (single correct answer to extended matching).
    bool AllowQTI = true;
    // Every question is an essay, a short written answer or a station.
    bool AllowOSCE = true;
    // A station is among them: the window exports a station examination.
    bool OsceExam = false;
    bool MultipleQuestions = false;
    // The opener's print writes several questions' CSV, one file per style.
    bool CsvOfSeveral = false;
    // Why QTI cannot take the questions (a question of a style it has no form for); empty while it can.
    QString NoQTIReason;
    // The opener holds every listed question's lock until the export window has closed.
    bool LocksHeld = false;
    std::vector<TQuestion *> QuestionList; // the view's entries, in list order
    // The opener's own print path, which writes the outputs the export window leaves to it (rich text, CSV) into
    // the file; unset, the sending questions view prints its current question.
    std::function<TWorkOutcome(TForcedOutput output, const QString &file)> Print;
};

// What the question export window answers: its modal result, and whether a QTI package was written with its
// "Lock Question" box on, so that the caller marks the questions as locked for export.
struct TQuestionExportOutcome {
    int ModalResult = mrCancel;
    bool QTIPackage = false;
    bool LockQuestions = false;
};

// What the question editor hands to the mark-sheet preview of a station: the station it edits (changed in place
// by the editing on the sheet), the bank whose defaults the sheet takes, whose sheet (0 candidate, 1 examiner,
// 2 role player: the editor's language) and whether the station may be changed.
struct TMarkSheetRequest {
    TQuestion *Question = nullptr;
    TBank *Bank = nullptr;
    int Language = 0;
    bool ReadOnly = false;
    QWidget *Owner = nullptr;
};

// What the question editor hands to the borders dialog of a station header or item, and takes back after OK.
struct TStationBordersRequest {
    QString Caption;
    TBorder Sides;
    TBorderLine Line = blNone;
    TBorderLineWidth Width = blwNone;
    bool ReadOnly = false;
    QWidget *Owner = nullptr;
};

// What the question editor hands to the scores dialog of a station item, and takes back after OK.
struct TStationScoresRequest {
    QString Caption;
    float MaxScore = 0, Weighted = 0, PassMark = 0, BonusMarks = 0, LowestScore = 0, HighestScore = 0;
    TStringList TextList, ScoreList;
    bool QnTickBox = false, StnTickBox = false;
    int Topic = 0;
    QString TopicLabel, QuestionLabel;
    bool ReadOnly = false;
    QWidget *Owner = nullptr;
};

// What the question editor hands to the responses dialog of a station item (ItemNo > 0) or of its special
// responses (0): a working copy of the station that the dialog changes at once, and the border values that
// inheriting means for the responses.
struct TStationResponsesRequest {
    TOSCEStation *Station = nullptr;
    int ItemNo = 0;
    TResponseBorderStyle ResponseBorderStyle = rbsNone;
    TBorderLine DefaultBorderLine = blContinuous;
    TBorderLineWidth DefaultBorderWidth = blwThin;
    bool ReadOnly = false;
    // Why the responses cannot be changed, said in the dialog; empty: it says only that they cannot.
    QString ReadOnlyReason;
    QWidget *Owner = nullptr;
};

// The line a read-only question editor or responses dialog shows: that it is read-only, and why when known.
QString ReadOnlyNotice(const QString &reason);

class THigherWindows
{
public:
    virtual ~THigherWindows() = default;

    // False until the window is in the program.
    virtual bool Available(THigherWindow window) const;
    // Why the command that opens an unavailable window cannot be run, in the labels of the open bank.
    static QString UnavailableHint(THigherWindow window);

    // The question export window over the request's questions (locked by the caller), modal over owner.
    virtual TQuestionExportOutcome ExportQuestions(QWidget *owner, TQuestionExportRequest &request);
    // The question import window into the view's bank and category; true when questions were imported.
    virtual bool ImportQuestions(TfrmQuestionChild &view);
    // The selection wizard over the view's questions.
    virtual void SelectionWizard(TfrmQuestionChild &view);
    // The station settings of the bank, or of one station of it (shown without OK when read-only, saying why when
    // the reason is given); its modal result.
    virtual int StationSettings(TBank &bank, TQuestion *station, bool readOnly,
                                const QString &readOnlyReason = QString());
    // The mark sheet preview of a station, modal.
    virtual void PreviewMarkSheet(TMarkSheetRequest &request);
    // The borders and the scores dialogs of a station's header and items, modal; true after OK, the request then
    // holding the values chosen.
    virtual bool EditStationBorders(TStationBordersRequest &request);
    virtual bool EditStationScores(TStationScoresRequest &request);
    // The responses dialog, modal; true after OK, when the working station is to replace the edited one.
    virtual bool EditStationResponses(TStationResponsesRequest &request);

    // The delivery product's exchange file of one examination at path, written whole or not at all with no
    // dialog of its own (for a manifest's bundle); false with the reason when it cannot be written.
    virtual bool WriteManifestExchangeFile(QWidget *parent, int examNo, TQuestionStyle style, const QString &path,
                                           QString &error);
    // The statistics import of every examination of the manifest (loaded with its examinations).
    virtual void ImportManifestStatistics(QWidget *parent, TManifest &manifest);
    // The export of an examination: the export dialog and the output chosen in it.
    virtual void ExportExam(QWidget *parent, int examNo, TUser *user);
    // The statistics import into an examination: the examination's number, whether its row is marked in use, and
    // the user whose locks the import takes.
    virtual void ImportStatistics(QWidget *owner, int examNo, bool inUse, const QString &userName);
};

// The windows installed now; while none are, every entry is unavailable.
THigherWindows &HigherWindows();

// Installs the windows for as long as it lives and puts back the ones it replaced when it goes. The windows
// must outlive the scope.
class THigherWindowsScope
{
public:
    explicit THigherWindowsScope(THigherWindows &windows);
    ~THigherWindowsScope();
    THigherWindowsScope(const THigherWindowsScope &) = delete;
    THigherWindowsScope &operator=(const THigherWindowsScope &) = delete;

private:
    THigherWindows *fPrevious;
};
