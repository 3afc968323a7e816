#pragma once
// The station settings dialog: the inheritable borders, grades, response scores, item scores and importance
// groups of a bank's stations or of one station. It shows the detail objects it is given and writes them back
// on OK only; which values inherit is the caller's business.
#include "shell/BaseDialogForm.h"

class QLabel;
class QPushButton;
class QTabWidget;
class QWidget;
class TBank;
class TfraBorderPicker;
class TfraQuestionScores;
class TfraResponseBox;
class TfraResponseGroup;
class TfraScoreGrid;
class TOSCEBorderDetail;
class TOSCEScoreDetail;
class TQuestion;

class TfrmStationSettings : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmStationSettings(QWidget *owner = nullptr);

    TOSCEBorderDetail *BorderDetail = nullptr;
    TOSCEScoreDetail *ScoreDetail = nullptr;
    QString StationLabel = QStringLiteral("Station");
    QString QuestionLabel = QStringLiteral("Question");
    QString ItemLabel = QStringLiteral("Response");
    bool ShowResponseBorderStyle = true;
    // Why the settings cannot be changed, said above the buttons when they are shown read-only.
    QString ReadOnlyReason;

    // Fills the frames from the detail objects; the modal run calls it.
    void Prepare();
    int exec() override;

    QTabWidget *pgcSettings;
    QWidget *tbsStations;
    QWidget *tbsQuestions;
    QWidget *tbsResponses;
    TfraBorderPicker *fraStationBorder;
    TfraScoreGrid *fraStationGrades;
    TfraBorderPicker *fraQuestionBorder;
    TfraQuestionScores *fraQuestionScores;
    TfraScoreGrid *fraQuestionGrades;
    TfraResponseBox *fraResponseBox;
    TfraScoreGrid *fraResponseScore;
    TfraResponseGroup *fraResponseGroup;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnHelp = nullptr;
    QLabel *lblReadOnly = nullptr;

protected:
    QString GetHelpSubContext(QWidget *control) const override;

private:
    // Every score is empty or a number; the first that is not is reported and focused.
    bool ScoresValid();
    void WriteBack();
};

// The settings of the bank (station null) or of one station of it: the station's inherit markers shown as the
// bank's values and turned back into markers on OK, the recorded group moves applied to its responses. Read-only
// shows them without OK, and says why when the reason is given. Returns the modal result.
int EditStationSettings(QWidget *owner, TBank &bank, TQuestion *station, bool readOnly,
                        const QString &readOnlyReason = QString());
