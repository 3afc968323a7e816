/*
 * Runs the borders, scores and responses dialogs on a request struct supplied by the caller. Each
 * function copies the request into a new dialog, runs it through DialogService and returns true
 * only for OK on an editable form. The borders and scores functions then copy the edited fields
 * back, so after Cancel or a read-only run the request is unchanged.
 */
#include "osce/StationItemDialogs.h"

#include "osce/OSCEQnBorder.h"
#include "osce/OSCEQnScores.h"
#include "osce/OSCEResps.h"
#include "shell/DialogService.h"

bool RunStationBordersDialog(TStationBordersRequest &request)
{
    TfrmQnBorder dialog(request.Owner);
    dialog.setWindowTitle(request.Caption);
    dialog.BorderStyle = request.Sides;
    dialog.BorderLine = request.Line;
    dialog.BorderWidth = request.Width;
    dialog.SetFormReadOnly(request.ReadOnly);
    // The read-only test comes after the modal run: the dialog is still shown, but even an OK
    // result is dropped.
    if (DialogService().ExecDialog(dialog) != mrOK || request.ReadOnly)
        return false;
    request.Sides = dialog.BorderStyle;
    request.Line = dialog.BorderLine;
    request.Width = dialog.BorderWidth;
    return true;
}

bool RunStationScoresDialog(TStationScoresRequest &request)
{
    TfrmQnScores dialog(request.Owner);
    dialog.setWindowTitle(request.Caption);
    dialog.MaxScore = request.MaxScore;
    dialog.Weighted = request.Weighted;
    dialog.PassMark = request.PassMark;
    dialog.BonusMarks = request.BonusMarks;
    dialog.LowestScore = request.LowestScore;
    dialog.HighestScore = request.HighestScore;
    dialog.TextList = request.TextList;
    dialog.ScoreList = request.ScoreList;
    dialog.QnTickBox = request.QnTickBox;
    dialog.StnTickBox = request.StnTickBox;
    dialog.Topic = request.Topic;
    dialog.TopicLabel = request.TopicLabel;
    dialog.QuestionLabel = request.QuestionLabel;
    dialog.SetFormReadOnly(request.ReadOnly);
    // Returning here leaves the request's own values in place, since nothing has been copied back
    // yet.
    if (DialogService().ExecDialog(dialog) != mrOK || request.ReadOnly)
        return false;
    // The score limits, StnTickBox and the labels are input only, so they are missing from this
    // copy.
    request.MaxScore = dialog.MaxScore;
    request.Weighted = dialog.Weighted;
    request.PassMark = dialog.PassMark;
    request.BonusMarks = dialog.BonusMarks;
    request.TextList = dialog.TextList;
    request.ScoreList = dialog.ScoreList;
    request.QnTickBox = dialog.QnTickBox;
    request.Topic = dialog.Topic;
    return true;
}

// No field is copied back here; the return value is what tells the caller that OK ended an
// editable run.
bool RunStationResponsesDialog(TStationResponsesRequest &request)
{
    TfrmOSCEResps dialog(request.Owner);
    dialog.Station = request.Station;
    dialog.ItemNo = request.ItemNo;
    dialog.ResponseBorderStyle = request.ResponseBorderStyle;
    dialog.DefaultBorderLine = request.DefaultBorderLine;
    dialog.DefaultBorderWidth = request.DefaultBorderWidth;
    dialog.ReadOnly = request.ReadOnly;
    dialog.ReadOnlyReason = request.ReadOnlyReason;
    return DialogService().ExecDialog(dialog) == mrOK && !request.ReadOnly;
}
