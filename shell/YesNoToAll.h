#pragma once
// The Yes / No / Skip question of loops over many objects, with "to all" answers when "Don't ask this question
// again" is ticked.
#include "model/Prompts.h"
#include "shell/BaseForm.h"

class QCheckBox;
class QLabel;
class QPushButton;

class TfrmYesNoToAll : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmYesNoToAll(QWidget *owner = nullptr);

    const QString &Text() const { return fText; }
    void SetText(const QString &text);
    bool ShowNo() const { return fShowNo; }
    void SetShowNo(bool value);
    bool ShowSkip() const { return fShowSkip; }
    void SetShowSkip(bool value);
    TYesNoToAll Result() const { return fResult; }
    void SetResult(TYesNoToAll value);
    const QString &HelpSubContext() const { return Purpose(); }
    void SetHelpSubContext(const QString &value) { SetPurpose(value); }

    // Shows the question modally; ynNone when it was closed without an answer.
    TYesNoToAll Execute();
    TYesNoToAll Execute(const QString &text, TYesNoToAll &result);
    // A previous "yes to all" or "no to all" is the answer without asking; anything else asks again.
    TYesNoToAll CheckExecute(const QString &text, TYesNoToAll &result);
    // The button that gives the answer: Yes for ynYes/ynYesToAll, No for ynNo/ynNoToAll, Skip for ynSkip/ynSkipAll.
    void SetButtonEnabled(TYesNoToAll answer, bool enabled);

    void setVisible(bool visible) override;

    QLabel *lblMessage = nullptr;
    QCheckBox *chkDontAsk = nullptr;
    QWidget *pnlButtons = nullptr;
    QPushButton *btnYes = nullptr;
    QPushButton *btnNo = nullptr;
    QPushButton *btnSkip = nullptr;

private:
    void UpdateLayout();
    void Answer(TYesNoToAll single, TYesNoToAll toAll);

    QString fText = QStringLiteral("Are you sure?");
    bool fShowNo = true;
    bool fShowSkip = false;
    TYesNoToAll fResult = ynNone;
};
