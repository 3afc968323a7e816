#pragma once
// The borders and scores dialogs of a station's header and items as the question editor opens them: the request
// goes in, the dialog is shown modally and after OK the request holds what was chosen.
#include "bankui/HigherWindows.h"

bool RunStationBordersDialog(TStationBordersRequest &request);
bool RunStationScoresDialog(TStationScoresRequest &request);
bool RunStationResponsesDialog(TStationResponsesRequest &request);
