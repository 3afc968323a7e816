#pragma once
// The open, save and folder dialogs as objects a caller fills and runs, shown through the dialog service.
#include "shell/DialogService.h"

#include <QString>
#include <QStringList>

class QWidget;

class TFileDialog
{
public:
    virtual ~TFileDialog() = default;
    QString Title;
    QString InitialDir;
    QString FileName; // in: the proposed name; out: the chosen one (the first when several)
    QString Filter;   // pairs of caption and masks: "Text files|*.txt|All files|*.*"
    int FilterIndex = 1;
    QString DefaultExt;
    QStringList Files;
    QWidget *Owner = nullptr;

    // True when a choice was made; FileName, Files and FilterIndex then hold it.
    bool Execute();

protected:
    virtual TFileDialogKind Kind() const = 0;
    virtual void Prepare(TFileRequest &) const {}
};

class TOpenDialog : public TFileDialog
{
public:
    bool AllowMultiSelect = false;

protected:
    TFileDialogKind Kind() const override { return TFileDialogKind::Open; }
    void Prepare(TFileRequest &request) const override { request.AllowMultiSelect = AllowMultiSelect; }
};

class TSaveDialog : public TFileDialog
{
public:
    bool OverwritePrompt = false;

protected:
    TFileDialogKind Kind() const override { return TFileDialogKind::Save; }
    void Prepare(TFileRequest &request) const override { request.OverwritePrompt = OverwritePrompt; }
};

class TFolderDialog : public TFileDialog
{
protected:
    TFileDialogKind Kind() const override { return TFileDialogKind::Folder; }
};
