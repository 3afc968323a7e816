/*
 * Turns a dialog object's fields into one request for the dialog service and copies an accepted
 * answer back; otherwise the fields stay as they were.
 */
#include "shell/FileDialog.h"

bool TFileDialog::Execute()
{
    TFileRequest request;
    request.Kind = Kind();
    request.Title = Title;
    request.InitialDir = InitialDir;
    request.FileName = FileName;
    request.Filter = QtFilterFromDelphi(Filter);
    request.FilterIndex = FilterIndex;
    request.DefaultExt = DefaultExt;
    request.Owner = Owner;
    // Comes after the common fields, so a subclass can override them.
    Prepare(request);
    const TFileAnswer answer = DialogService().ChooseFile(request);
    if (!answer.Accepted || answer.Files.isEmpty())
        return false;
    Files = answer.Files;
    FileName = answer.Files.first();
    FilterIndex = answer.FilterIndex;
    return true;
}
