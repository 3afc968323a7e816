// The main window's action list, its main menu and popups, and the handlers of the commands that are the
// window's own; every view's commands are in the one list, found by name.
#include "app/Main.h"
#include "app/MainActions.h"
#include "app/ToolbarImages.h"
#include "shell/UIHelpers.h"
#include "util/Exceptions.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

// Must run before BuildMenus and BindMainHandlers, which both look their actions up by name. The
// list keeps the order of the rows, and that order decides which action a shared key runs.
void TfrmMain::BuildActions()
{
    for (const TActionSpec &spec : MainActionSpecs()) {
        QAction *action = CreateAction(spec, this);
        action->setIcon(ToolbarImage(ActionImageName(action->objectName())));
        MainActionList.append(action);
    }
    // Qt flips the tick of a checkable action before it emits triggered, so a handler already sees
    // the new state. The names are used without a null check and must each match a row.
    for (QAction *a : {Action("actViewSidebar"), Action("actViewToolbar"), Action("actViewLabels"),
                       Action("actViewBanks"), Action("actViewQuestions"), Action("actViewExams"),
                       Action("actViewUsers"), Action("actExamQnShowBankNo"), Action("actExamQnShowTestQns")})
        a->setCheckable(true);
    // Comes last, as the dispatcher is given the finished list; an action appended later would not
    // reach it through this call.
    fDispatcher = new TShortcutDispatcher(this);
    fDispatcher->SetActions(MainActionList);
}

// The comparison is exact, including case, and the first match wins. An unknown name gives
// nullptr, which the callers that build the menus do not test for.
QAction *TfrmMain::Action(const QString &name) const
{
    for (QAction *a : MainActionList)
        if (a->objectName() == name)
            return a;
    return nullptr;
}

// Finds the menus made by the helper in BuildMenus. The two popups are not entered in fMenus, so
// asking for them here gives nullptr.
QMenu *TfrmMain::Menu(const QString &name) const
{
    for (QMenu *m : fMenus)
        if (m->objectName() == name)
            return m;
    return nullptr;
}

// Each menu is created and filled first and joined to the bar at the end. The parent given to a
// submenu only settles ownership; addMenu is what makes it appear and fixes its place among the
// entries.
void TfrmMain::BuildMenus()
{
    auto menu = [this](QWidget *parent, const QString &name, const QString &caption, bool visible) {
        auto *m = new QMenu(caption, parent);
        m->setObjectName(name);
        // The entry that opens a menu is an action of its own, so it gets its own name: mnuFile is
        // opened by mnuFileItem. Visibility is set on this action too, since it is what stands in
        // the bar or the parent menu.
        m->menuAction()->setObjectName(name + QStringLiteral("Item"));
        m->menuAction()->setVisible(visible);
        fMenus.append(m);
        return m;
    };
    // Adds the shared action itself, not a copy. Enabling, hiding or ticking it once therefore
    // shows in each menu that holds it.
    auto add = [this](QMenu *m, std::initializer_list<const char *> names) {
        for (const char *n : names)
            m->addAction(Action(QString::fromLatin1(n)));
    };
    QMenu *file = menu(mnuMain, "mnuFile", "&File", true);
    add(file, {"actLogOff"});
    file->addSeparator();
    add(file, {"actFileExit"});
    QMenu *view = menu(mnuMain, "mnuView", "&View", true);
    add(view, {"actViewBanks", "actViewQuestions", "actViewExams", "actViewUsers"});
    // Created hidden, like the other menus that belong to one kind of view; File, View, Tools and
    // Help start visible.
    QMenu *bank = menu(mnuMain, "mnuBank", "&Bank", false);
    add(bank, {"actBankNew", "actBankDelete", "actBankEdit", "actBankOpen", "actBankObjectives", "actBankSaveAs"});
    QMenu *cat = menu(mnuMain, "mnuCategory", "&Category", false);
    add(cat, {"actAddCategory", "actDeleteCategory", "actEditCategory"});
    QMenu *qn = menu(mnuMain, "mnuQuestion", "&Question", false);
    add(qn, {"actAddQuestion", "actDeleteQuestion", "actDuplicateQuestion", "actEditQuestion", "actFindQuestion",
             "actImportQuestion", "actExportQuestion", "actPrintQuestion", "actPreviewQuestion", "actSelectAllQuestion",
             "actCutQuestion", "actCopyQuestion", "actPasteQuestion", "actFindText", "actReplaceText",
             "actSelectionWizard"});
    QMenu *qnShow = menu(qn, "mnuQuestionShow", "Show", false);
    add(qnShow, {"actShowStatus", "actShowCrossRef", "actShowStyle", "actShowBiserial", "actShowLastUsed"});
    // Added here so that the submenu stands between the selection wizard and the column choice.
    qn->addMenu(qnShow);
    add(qn, {"actShowColumns"});
    // Has the same caption as the menu above, so the two can be told apart only by object name.
    QMenu *examQn = menu(mnuMain, "mnuExamQn", "&Question", false);
    add(examQn, {"actExamQnSelect", "actExamQnRemove", "actExamQnView", "actExamQnItems", "actExamQnPrint",
                 "actExamQnPreview", "actExamQnMoveUp", "actExamQnMoveDown", "actExamQnMove"});
    QAction *randomise = examQn->addAction(QStringLiteral("Rando&mise"));
    randomise->setObjectName(QStringLiteral("mnuExamQnRandomise"));
    // A click is passed on to the shared action, so its handlers run just as they do from anywhere
    // else. trigger does nothing while that action is disabled.
    connect(randomise, &QAction::triggered, Action("actExamQnRandomise"), &QAction::trigger);
    // The item has its own caption, so it follows the shared action's state by hand.
    QAction *random = Action("actExamQnRandomise");
    const auto follow = [randomise, random] { randomise->setEnabled(random->isEnabled()); };
    // Only the enabled state is followed, not visibility or caption. The lambda changes the item
    // and not the watched action, so it cannot set itself off again.
    connect(random, &QAction::changed, randomise, follow);
    // The signal reports later changes only; this call takes over the state the action has now.
    follow();
    QMenu *examQnShow = menu(examQn, "mnuExamQnShow", "Show", false);
    add(examQnShow, {"actExamQnShowBankNo", "actExamQnShowTestQns"});
    examQn->addMenu(examQnShow);
    add(examQn, {"actExamQnShowColumns"});
    // A separator has no caption to be found by, hence the object name.
    examQn->addSeparator()->setObjectName(QStringLiteral("mnuExamQnBreakTest"));
    add(examQn, {"actExamQnTest"});
    QMenu *manifest = menu(mnuMain, "mnuManifest", "&Manifest", false);
    add(manifest, {"actManifestNew", "actManifestDelete", "actManifestEdit", "actManifestOpen", "actManifestAddExam",
                   "actManifestRemoveExam", "actManifestExamUp", "actManifestExamDown", "actManifestExport",
                   "actManifestImport"});
    QMenu *exam = menu(mnuMain, "mnuExam", "&Examination", false);
    add(exam, {"actExamNew", "actExamDelete"});
    // Starts empty as well as hidden.
    exam->addMenu(menu(exam, "mnuExamDeleteVersion", "Delete Version", false));
    add(exam, {"actExamEdit", "actExamSaveAs", "actExamOpen"});
    // Qt marks the default action of a menu, usually in bold type.
    exam->setDefaultAction(Action("actExamOpen"));
    QMenu *open = menu(exam, "mnuExamOpenVersion", "Open", true);
    open->addAction(QStringLiteral("Version 1"));
    exam->addMenu(open);
    add(exam, {"actExamNewVersion", "actExamPrint"});
    QMenu *print = menu(exam, "mnuExamPrintVersion", "Print", true);
    // Menus do not come from CreateAction, which sets this property for the listed commands, so it
    // is set by hand under the same name.
    print->menuAction()->setProperty("Tag", -1);
    print->addAction(QStringLiteral("Version 1"));
    exam->addMenu(print);
    add(exam,
        {"actExamVersionReport", "actExamLock", "actExamUnlock", "actExamExport", "actExamImport", "actExamOverview"});
    QMenu *user = menu(mnuMain, "mnuUser", "&User", false);
    add(user, {"actNewUser", "actDeleteUser", "actEditUser"});
    QMenu *tools = menu(mnuMain, "mnuTools", "&Tools", true);
    add(tools, {"actOptions", "actFormatting"});
    QMenu *appearance = menu(tools, "mnuAppearance", "&Appearance", true);
    // The status tip, too, is set by hand, because no row of the list stands behind a menu.
    appearance->menuAction()->setStatusTip(QStringLiteral("Configure Screen Appearance"));
    add(appearance, {"actViewSidebar", "actViewToolbar", "actViewLabels"});
    tools->addMenu(appearance);
    add(tools, {"actChangePassword", "actImportStats", "actReports", "actBankOverview"});
    tools->addSeparator();
    add(tools, {"actDatabaseMaintenance", "actViewAuditLog", "actToolsAuditMaintenance"});
    QMenu *help = menu(mnuMain, "mnuHelp", "&Help", true);
    help->menuAction()->setStatusTip(QStringLiteral("Help topics"));
    add(help, {"actHelpIntroduction", "actHelpContents", "actHelpSupport"});
    // The order here is the order in the bar. Submenus are left out, since they already hang in
    // their parents.
    for (QMenu *m : {file, view, bank, cat, qn, examQn, manifest, exam, user, tools, help})
        mnuMain->addMenu(m);

    // The popups hold the same checkable actions as the Appearance submenu, so their ticks agree
    // without further code.
    pupToolbar = new QMenu(this);
    pupToolbar->setObjectName(QStringLiteral("pupToolbar"));
    pupToolbar->addAction(Action("actViewToolbar"));
    pupToolbar->addAction(Action("actViewLabels"));
    pupSidebar = new QMenu(this);
    pupSidebar->setObjectName(QStringLiteral("pupSidebar"));
    pupSidebar->addAction(Action("actViewSidebar"));
}

// Needs the actions of BuildActions. Each name is tied to a method of the window, and one lambda
// serves them all by calling through the method pointer with the action as sender.
void TfrmMain::BindMainHandlers()
{
    auto bind = [this](const char *name, void (TfrmMain::*handler)(QObject *)) {
        QAction *a = Action(QString::fromLatin1(name));
        // The errors are caught inside the slot because Qt does not support exceptions passing
        // through its event loop.
        connect(a, &QAction::triggered, this, [this, a, handler] {
            // An error of a command is reported and the program goes on; only what escapes this is a crash.
            try {
                (this->*handler)(a);
            } catch (const Exception &e) {
                // The program's own type is caught first and shown as it is, message and object.
                ShowErrorDialog(e.Message(), &e, 0);
            } catch (const std::exception &e) {
                // A standard exception is wrapped, as the dialog takes an Exception; its text is
                // read as UTF-8. Anything thrown that is of neither type goes on past this
                // handler.
                const Exception error(QString::fromUtf8(e.what()));
                ShowErrorDialog(error.Message(), &error, 0);
            }
        });
    };
    bind("actViewBanks", &TfrmMain::actViewBanksExecute);
    bind("actViewQuestions", &TfrmMain::actViewQuestionsExecute);
    bind("actViewExams", &TfrmMain::actViewExamsExecute);
    bind("actViewUsers", &TfrmMain::actViewUsersExecute);
    bind("actRefresh", &TfrmMain::actRefreshExecute);
    bind("actViewSidebar", &TfrmMain::actViewSidebarExecute);
    bind("actViewToolbar", &TfrmMain::actViewToolbarExecute);
    bind("actViewLabels", &TfrmMain::actViewLabelsExecute);
    bind("actLogOff", &TfrmMain::actLogOffExecute);
    bind("actFileExit", &TfrmMain::actFileExitExecute);
    bind("actOptions", &TfrmMain::actOptionsExecute);
    bind("actFormatting", &TfrmMain::actFormattingExecute);
    bind("actChangePassword", &TfrmMain::actChangePasswordExecute);
    bind("actViewAuditLog", &TfrmMain::actViewAuditLogExecute);
    bind("actToolsAuditMaintenance", &TfrmMain::actToolsAuditMaintenanceExecute);
    bind("actDatabaseMaintenance", &TfrmMain::actDatabaseMaintenanceExecute);
    bind("actReports", &TfrmMain::actReportsExecute);
    bind("actBankObjectives", &TfrmMain::actBankObjectivesExecute);
    bind("actBankOverview", &TfrmMain::actBankOverviewExecute);
    bind("actImportStats", &TfrmMain::actImportStatsExecute);
    bind("actHelpContents", &TfrmMain::actHelpContentsExecute);
    bind("actHelpIntroduction", &TfrmMain::actHelpIntroductionExecute);
    bind("actHelpSupport", &TfrmMain::actHelpSupportExecute);
    bind("actForceBug", &TfrmMain::actForceBugExecute);
    // The standard clipboard actions work on the edit control that has the focus.
    auto clip = [this](const char *name, const char *slot) {
        // Not made with bind, because the work is done by the focused control and not by a method
        // of the window. The slot name is kept as a plain pointer, which is sound only for
        // literals like those below.
        QAction *a = Action(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [slot] {
            // The focus is looked up at the moment of the click. The slot is then sought by name,
            // so "cut" works on a line edit as on a text edit; a widget without such a slot is
            // left as it is, and without a focus nothing happens.
            if (QWidget *w = QApplication::focusWidget())
                QMetaObject::invokeMethod(w, slot);
        });
    };
    clip("actEditCut", "cut");
    clip("actEditCopy", "copy");
    clip("actEditPaste", "paste");
}
