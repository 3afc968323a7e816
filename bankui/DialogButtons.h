#pragma once
// The button row of the bank windows' dialogs: OK (default) and Cancel on the right, then Help when asked for;
// the row itself is returned so that a dialog can put a button of its own at its left.
class QBoxLayout;
class QHBoxLayout;
class QPushButton;
class TfrmBase;

QHBoxLayout *AddDialogButtons(QBoxLayout *layout, TfrmBase *dialog, QPushButton *&btnOK, QPushButton *&btnCancel,
                              QPushButton **btnHelp = nullptr);
