/*
 * Asks what to do about a save that someone else's change overtook, in one warning message, and
 * turns the button pressed into a choice. An empty newKind takes away the third way out: the text,
 * the buttons and the reading of the answer all follow keepAsNew.
 */
#include "shell/ChangedByOther.h"

#include "data/RowVersion.h"
#include "shell/DialogService.h"

TChangedByOtherChoice AskChangedByOther(const EChangedByOther &conflict, const QString &what, const QString &newKind,
                                        QWidget *owner)
{
    const bool keepAsNew = !newKind.isEmpty();
    TMessageRequest request;
    request.Owner = owner;
    request.Type = mtWarning;
    request.Text = QStringLiteral("%1 was %2 by %3 after you opened it, so your changes have not been saved.\n\n")
                       .arg(what, conflict.WasDeleted() ? QStringLiteral("deleted") : QStringLiteral("changed"),
                            conflict.WhoAndWhen()) +
                   (keepAsNew ? QStringLiteral("Reload it and lose your changes, keep your changes as a new %1, or "
                                               "cancel to go back to them.")
                                    .arg(newKind)
                              : QStringLiteral("Reload it and lose your changes, or cancel to go back to them."));
    request.Buttons = mbYes | mbCancel;
    request.Captions[mbYes] = QStringLiteral("&Reload");
    if (keepAsNew) {
        request.Buttons |= mbNo;
        request.Captions[mbNo] = QStringLiteral("Keep as &New");
    }
    // Enter gives Cancel, and an answer other than Yes or No falls to the default case, so the
    // user's work is dropped only when Reload is pressed.
    request.DefaultButton = mbCancel;
    switch (DialogService().MessageDlg(request)) {
    case mrYes:
        return TChangedByOtherChoice::Reload;
    case mrNo:
        return keepAsNew ? TChangedByOtherChoice::KeepAsNew : TChangedByOtherChoice::Stay;
    default:
        return TChangedByOtherChoice::Stay;
    }
}
