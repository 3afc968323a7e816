#include "bankui/BankChild.h"

#include "data/Audit.h"
#include "data/Defaults.h"
#include "data/SqlUtils.h"
#include "data/User.h"
#include "data/dmTHADOData.h"
#include "data/ovDataset.h"
#include "model/Bank.h"
#include "shell/MainFormIntf.h"
#include "shell/OvDBGrid.h"
#include "shell/SharedActions.h"
#include "util/DateTime.h"
#include "util/TLHVDefs.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QHideEvent>
#include <QMenu>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{
// What the grid sorts a column by, so that numbers and dates do not sort as text.
constexpr int SortKeyRole = Qt::UserRole + 1;
// The row's bank status, on the first cell.
constexpr int StatusRole = Qt::UserRole + 2;

struct TColumnSpec {
    const char *Field;
    int Width; // in characters
    Qt::Alignment Alignment;
};
const TColumnSpec kColumns[TfrmBankChild::bcCount] = {
    {"name", 40, Qt::AlignLeft | Qt::AlignVCenter},      {"filename", 15, Qt::AlignLeft | Qt::AlignVCenter},
    {"questions", 14, Qt::AlignLeft | Qt::AlignVCenter}, {"qnstyle", 25, Qt::AlignLeft | Qt::AlignVCenter},
    {"created", 18, Qt::AlignLeft | Qt::AlignVCenter},   {"changed", 18, Qt::AlignLeft | Qt::AlignVCenter},
};

QString ShownDate(TDateTime value)
{
    if (IsNullDate(value))
        return QString();
    const QString format = Defaults->DateFormat.isEmpty() ? QStringLiteral("dd/mm/yyyy") : Defaults->DateFormat;
    return FormatDateTime(format, value);
}
} // namespace

TfrmBankChild::TfrmBankChild(QWidget *owner) : TfrmBaseChild(owner)
{
    setObjectName(QStringLiteral("frmBankChild"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    cbBanks = new QWidget(this);
    cbBanks->setObjectName(QStringLiteral("cbBanks"));
    auto *barLayout = new QHBoxLayout(cbBanks);
    barLayout->setContentsMargins(0, 0, 0, 0);
    tbBank = new QToolBar(cbBanks);
    tbBank->setObjectName(QStringLiteral("tbBank"));
    barLayout->addWidget(tbBank);
    layout->addWidget(cbBanks);

    dbgBanks = new TOvDBGrid(this);
    dbgBanks->setObjectName(QStringLiteral("dbgBanks"));
    dsBanks = new QStandardItemModel(this);
    dsBanks->setObjectName(QStringLiteral("dsBanks"));
    SetTitles();
    dbgBanks->SetDataModel(dsBanks);
    dbgBanks->SortModel()->setSortRole(SortKeyRole);
    dbgBanks->SetSortEnabled(true);
    dbgBanks->SetSortState(QStringLiteral("name ASC"));
    dbgBanks->horizontalHeader()->setSectionsMovable(false);
    dbgBanks->horizontalHeader()->setStretchLastSection(true);
    dbgBanks->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(dbgBanks, 1);
    pupBanks = new QMenu(this);
    pupBanks->setObjectName(QStringLiteral("pupBanks"));

    // A click selects the bank; a double click on a data row (not on the titles) opens it.
    connect(dbgBanks, &QAbstractItemView::clicked, this, [this] { LoadSelectedBank(); });
    dbgBanks->OnDoubleClick = [this](TOvDBGrid &, int, int row) {
        if (row > 0)
            mnuBankOpenClick();
    };
    // The commands that act on the row follow it however it moves; the current bank follows clicks only.
    connect(dbgBanks->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (isVisible())
            SetActions();
    });
    connect(dbgBanks, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (fCurrentBank && fCurrentBank->FileName().compare(CurrentRowFileName(), Qt::CaseInsensitive) != 0)
            LoadSelectedBank();
        pupBanks->popup(dbgBanks->viewport()->mapToGlobal(pos));
    });
}

TfrmBankChild::~TfrmBankChild()
{
    if (MainFormIntf && MainFormIntf->CurrentBank() == fCurrentBank.get())
        MainFormIntf->SetCurrentBank(nullptr);
}

QAction *TfrmBankChild::Shared(const char *name) const
{
    return MainFormIntf ? MainFormIntf->Action(QString::fromLatin1(name)) : nullptr;
}

void TfrmBankChild::BuildToolbarAndMenu()
{
    if (fToolbarBuilt || !MainFormIntf)
        return;
    fToolbarBuilt = true;
    const char *buttons[][2] = {{"tbbBankNew", "actBankNew"},       {"tbbBankDelete", "actBankDelete"},
                                {"tbbBankEdit", "actBankEdit"},     {nullptr, nullptr},
                                {"tbbBankSaveAs", "actBankSaveAs"}, {"tbbBankOpen", "actBankOpen"},
                                {"tbbRefresh", "actRefresh"}};
    for (const auto &b : buttons) {
        if (!b[0]) {
            tbBank->addSeparator();
            continue;
        }
        if (QAction *a = Shared(b[1])) {
            tbBank->addAction(a);
            if (QWidget *w = tbBank->widgetForAction(a))
                w->setObjectName(QString::fromLatin1(b[0]));
        }
    }
    const char *items[] = {"actBankNew",    "actBankDelete", "actBankEdit",       "actBankUndelete",
                           nullptr,         "actBankOpen",   "actBankObjectives", nullptr,
                           "actBankSaveAs", nullptr,         "actBankOverview",   "actBankViewAuditLog"};
    for (const char *name : items) {
        if (!name) {
            pupBanks->addSeparator();
        } else if (QAction *a = Shared(name)) {
            pupBanks->addAction(a);
        }
    }
    pupBanks->setDefaultAction(Shared("actBankOpen"));
}

void TfrmBankChild::SetCurrentBank(std::unique_ptr<TBank> bank)
{
    fCurrentBank = std::move(bank);
    ShareCurrentBank();
}

void TfrmBankChild::ShareCurrentBank()
{
    if (MainFormIntf)
        MainFormIntf->SetCurrentBank(fCurrentBank.get());
}

// ---------------------------------------------------------------------------------------------------------------
// The list

void TfrmBankChild::SetTitles()
{
    dsBanks->setColumnCount(bcCount);
    const TDefaults &d = *Defaults;
    const QString titles[bcCount] = {
        d.BankLabel + QStringLiteral(" Name"),      QStringLiteral("File Name"), d.QuestionLabel + QStringLiteral("s"),
        d.QuestionLabel + QStringLiteral(" Style"), QStringLiteral("Created"),   QStringLiteral("Modified")};
    for (int c = 0; c < bcCount; ++c) {
        dsBanks->setHeaderData(c, Qt::Horizontal, titles[c]);
        dsBanks->setHeaderData(c, Qt::Horizontal, QString::fromLatin1(kColumns[c].Field), TOvDBGrid::FieldNameRole);
    }
}

void TfrmBankChild::FillGrid()
{
    const QString keep = CurrentRowFileName();
    dsBanks->setRowCount(0);
    SetTitles();
    if (!fBankTable || !fBankTable->Active())
        return;
    const QHash<QString, int> counts = QuestionCounts();
    for (fBankTable->First(); !fBankTable->Eof(); fBankTable->Next()) {
        auto text = [this](const char *field) {
            return fBankTable->FieldByName(QString::fromLatin1(field))->AsString().trimmed();
        };
        const int status = fBankTable->FieldByName(QStringLiteral("status"))->AsInteger();
        const int questions = counts.value(text("filename").toUpper());
        const int style = fBankTable->FieldByName(QStringLiteral("qnstyle"))->AsInteger();
        const TDateTime created = fBankTable->FieldByName(QStringLiteral("created"))->AsDateTime();
        const TDateTime changed = fBankTable->FieldByName(QStringLiteral("changed"))->AsDateTime();
        QList<QStandardItem *> row;
        auto cell = [&row](const QString &shown, const QVariant &key) {
            auto *item = new QStandardItem(shown);
            item->setData(key, SortKeyRole);
            item->setEditable(false);
            row << item;
        };
        cell(text("name"), text("name").toLower());
        cell(text("filename"), text("filename").toLower());
        cell(QString::number(questions), questions);
        cell(style == 0 ? QString() : QuestionStyleNames[style], style == 0 ? QString() : QuestionStyleNames[style]);
        cell(ShownDate(created), created);
        cell(ShownDate(changed), changed);
        for (int c = 0; c < bcCount; ++c) {
            row[c]->setTextAlignment(kColumns[c].Alignment);
            // Deleted banks are listed only when deleted banks are visible, in red.
            if (status == bsDeleted)
                row[c]->setForeground(QColor(Qt::red));
        }
        row[bcName]->setData(status, StatusRole);
        dsBanks->appendRow(row);
    }
    const int charWidth = dbgBanks->fontMetrics().averageCharWidth();
    for (int c = 0; c < bcCount; ++c)
        dbgBanks->setColumnWidth(c, kColumns[c].Width * charWidth);
    if (!SelectRow(keep) && dsBanks->rowCount() > 0)
        dbgBanks->setCurrentIndex(dbgBanks->model()->index(0, 0));
}

QHash<QString, int> TfrmBankChild::QuestionCounts() const
{
    // Every row of the bank's questions but the deleted ones, old versions included; one query per fill.
    QHash<QString, int> counts;
    QSqlQuery q =
        ExecSqlValues(fBankTable->Dataset() ? fBankTable->Dataset()->Connection() : MainConnection(),
                      QStringLiteral("SELECT [bank], COUNT(*) FROM [dbo].[qn] WHERE [status] <> ? GROUP BY [bank]"),
                      {int(qstDeleted)});
    while (q.next())
        counts[q.value(0).toString().trimmed().toUpper()] += q.value(1).toInt();
    return counts;
}

QString TfrmBankChild::CurrentRowFileName() const
{
    const QModelIndex current = dbgBanks->currentIndex();
    if (!current.isValid())
        return QString();
    const QModelIndex source = dbgBanks->SourceIndex(current);
    return dsBanks->item(source.row(), bcFileName)->text();
}

bool TfrmBankChild::CurrentRowDeleted() const
{
    const QModelIndex current = dbgBanks->currentIndex();
    if (!current.isValid())
        return false;
    const QModelIndex source = dbgBanks->SourceIndex(current);
    return dsBanks->item(source.row(), bcName)->data(StatusRole).toInt() == bsDeleted;
}

bool TfrmBankChild::SelectRow(const QString &fileName)
{
    if (fileName.isEmpty())
        return false;
    for (int r = 0; r < dsBanks->rowCount(); ++r) {
        if (dsBanks->item(r, bcFileName)->text().compare(fileName, Qt::CaseInsensitive) != 0)
            continue;
        const QModelIndex shown = dbgBanks->SortModel()->mapFromSource(dsBanks->index(r, 0));
        dbgBanks->setCurrentIndex(shown);
        dbgBanks->selectRow(shown.row());
        return true;
    }
    return false;
}

bool TfrmBankChild::LocateCurrentRow()
{
    const QString file = CurrentRowFileName();
    if (file.isEmpty() || !fBankTable || !fBankTable->Active())
        return false;
    return fBankTable->Locate(QStringLiteral("filename"), file.toUpper(), loCaseInsensitive);
}

void TfrmBankChild::RefreshData(QObject *)
{
    if (fBankTable && fCurrentUser) {
        try {
            fBankTable->Close();
            fBankTable->SetFiltered(!Defaults->DeletedVisible());
            fBankTable->Open();
        } catch (const std::exception &) {
            MessageDlg(QStringLiteral("Cannot open %1 table 'banks.db'.").arg(Defaults->BankLabel), mtError, 0, mbOK);
        }
        FillGrid();
        dbgBanks->InitSort();
        if (fCurrentBank && fCurrentBank->FindBank(fBankTable, fCurrentBank->FileName())) {
            fCurrentBank->LoadFromFile(fBankTable);
            SelectRow(fCurrentBank->FileName());
        }
    }
    if (MainFormIntf)
        MainFormIntf->SetStatus(QString());
}

// ---------------------------------------------------------------------------------------------------------------
// The current bank

bool TfrmBankChild::LoadCurrentBank()
{
    if (!fBankTable)
        return fCurrentBank != nullptr;
    if (!fBankTable->Active())
        fBankTable->Open();
    const bool onRow = LocateCurrentRow() || (fBankTable->RecordCount() > 0 && CurrentRowFileName().isEmpty());
    if (!onRow) {
        // Nothing is listed (the last bank was deleted): there is no current bank any more.
        if (fBankTable->RecordCount() == 0)
            fCurrentBank.reset();
        return fCurrentBank != nullptr;
    }
    if (!fCurrentBank)
        fCurrentBank = std::make_unique<TBank>(fBankTable);
    fCurrentBank->LoadFromFile(fBankTable);
    return true;
}

void TfrmBankChild::ReloadCurrentBank()
{
    fCurrentBank.reset();
    LoadCurrentBank();
    ShareCurrentBank();
}

void TfrmBankChild::LoadSelectedBank()
{
    if (fOpening)
        return;
    fOpening = true;
    struct TGuard {
        bool &Flag;
        ~TGuard() { Flag = false; }
    } guard{fOpening};
    if (LoadCurrentBank()) {
        TDefaults &d = *Defaults;
        d.SetBank(fCurrentBank->FileName());
        d.LoadSettings(false);
        d.QuestionLabel = fCurrentBank->DefaultQnStyle() == qsOSCE ? d.StationLabel : d.QuestLabel;
    }
    ShareCurrentBank();
    if (isVisible()) {
        SetActions();
        if (MainFormIntf)
            MainFormIntf->SetActions();
        if (isEnabled())
            dbgBanks->setFocus();
    }
}

void TfrmBankChild::EnableAll(bool enable)
{
    dbgBanks->setEnabled(enable);
    if (MainFormIntf)
        MainFormIntf->EnableAll(enable);
}

// ---------------------------------------------------------------------------------------------------------------
// Actions

void TfrmBankChild::SetActions()
{
    if (!fBankTable || !fCurrentUser || !MainFormIntf)
        return;
    BuildToolbarAndMenu();
    const TUserPrivs &rights = fCurrentUser->Privileges();
    const TDefaults &d = *Defaults;
    const QString bank = d.BankLabel;
    const bool hasRow = dsBanks->rowCount() > 0 && !CurrentRowFileName().isEmpty();
    const bool usable = hasRow && !CurrentRowDeleted();
    auto bind = [this](const char *name, void (TfrmBankChild::*handler)(), bool enabled) {
        QAction *a = Shared(name);
        if (!a)
            return a;
        BindActionHandler(a, this, [this, handler] { (this->*handler)(); });
        a->setEnabled(enabled);
        return a;
    };
    bind("actBankOpen", &TfrmBankChild::mnuBankOpenClick, usable && rights.CanViewBank);
    const bool auditVisible = d.AuditEnabled && (!d.ForceLogon || fCurrentUser->UserLevel() == ulAdministrator);
    if (QAction *a = bind("actBankViewAuditLog", &TfrmBankChild::ViewAuditLog, auditVisible))
        a->setVisible(auditVisible);
    if (QAction *a = Shared("actBankObjectives")) {
        a->setEnabled(rights.CanCreateBank);
        a->setVisible(fCurrentBank && d.ObjectivesTable);
    }
    for (QAction *a : {Shared("actBankNew"), Shared("actBankDelete"), Shared("actBankEdit"), Shared("actBankUndelete"),
                       Shared("actBankSaveAs")})
        if (a)
            a->setEnabled(false);
    Q_UNUSED(bank);
    if (QMenu *menu = MainFormIntf->Menu(QStringLiteral("mnuBank")))
        menu->menuAction()->setVisible(true);
}

void TfrmBankChild::mnuBankOpenClick()
{
    if (fOpening)
        return;
    // Opening takes the highlighted bank, also when the keyboard moved there.
    if (!CurrentRowFileName().isEmpty() &&
        (!fCurrentBank || fCurrentBank->FileName().compare(CurrentRowFileName(), Qt::CaseInsensitive) != 0))
        LoadSelectedBank();
    fOpening = true;
    struct TGuard {
        bool &Flag;
        ~TGuard() { Flag = false; }
    } guard{fOpening};
    if (fCurrentBank && MainFormIntf)
        MainFormIntf->OpenCurrentBank();
}

void TfrmBankChild::ViewAuditLog()
{
    const QString file = CurrentRowFileName();
    if (!file.isEmpty())
        ::ViewAuditLog(file, 0);
}

// ---------------------------------------------------------------------------------------------------------------
// Showing and closing

void TfrmBankChild::showEvent(QShowEvent *event)
{
    TfrmBaseChild::showEvent(event);
    if (event->spontaneous())
        return;
    setWindowTitle(QStringLiteral("Close ") + Defaults->BankLabel + QStringLiteral("s"));
    BuildToolbarAndMenu();
    const QString sort = Defaults->SortBanks.isEmpty() ? QStringLiteral("name ASC") : Defaults->SortBanks;
    try {
        dbgBanks->SetSortState(sort);
    } catch (const std::exception &) {
        dbgBanks->SetSortState(QStringLiteral("name ASC"));
    }
    RefreshData(this);
    SetActions();
    if (dbgBanks->isEnabled())
        dbgBanks->setFocus();
}

void TfrmBankChild::hideEvent(QHideEvent *event)
{
    TfrmBaseChild::hideEvent(event);
    if (event->spontaneous())
        return;
    Defaults->SortBanks = dbgBanks->SortState();
    if (fBankTable) {
        LoadCurrentBank();
        ShareCurrentBank();
        fBankTable->Close();
    }
    if (MainFormIntf)
        if (QMenu *menu = MainFormIntf->Menu(QStringLiteral("mnuBank")))
            menu->menuAction()->setVisible(false);
}
