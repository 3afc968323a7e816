#pragma once
// The questions view's Selection Wizard: the question selector over the view's bank, then the selected-questions
// dialog over what it found, where the questions are ordered, printed, exported or saved as an examination.
class TfrmQuestionChild;

void RunSelectionWizard(TfrmQuestionChild &view);
