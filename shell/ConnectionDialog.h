#pragma once
// The program's own editor of a data link file: which backend, where the database is, which database and who
// connects. It never asks for or stores a password (those come from the user's password file or a prompt).
#include "data/UdlFile.h"
#include "shell/BaseDialogForm.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

class TfrmConnection : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmConnection(QWidget *owner = nullptr);

    // The editor's fields from the file's provider, data source, catalog, user and integrated security.
    void LoadFrom(const TUdlFile &udl);
    // Writes the fields back; other keys of the file stay as they were.
    void StoreTo(TUdlFile &udl) const;

    // Shows the editor modally over the file; on OK writes the file (owner-only) and returns true. A file that
    // cannot be read or written raises the file error.
    static bool EditUdlFile(const QString &fileName, QWidget *owner = nullptr);

    QComboBox *cbxProvider = nullptr;
    QLineEdit *edtDataSource = nullptr;
    QLineEdit *edtCatalog = nullptr;
    QLineEdit *edtUserName = nullptr;
    QCheckBox *chkIntegratedSecurity = nullptr;

private:
    void UpdateControls();
};
