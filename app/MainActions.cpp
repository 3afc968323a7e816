/*
 * Defines the program's commands as a table, turns a table row into a QAction, and routes key
 * presses to the right action. Keys are stored on the action as a property and not as Qt
 * shortcuts, because many commands share a key. The dispatcher reads that property, keeps one
 * window shortcut for each distinct key, and picks the action only when the key is pressed. It has
 * no keys until it is given its actions, and must be given them again when the list or the keys
 * change.
 */
#include "app/MainActions.h"

#include <QAction>
#include <QShortcut>
#include <QWidget>

#include <set>

// The columns are name, category, caption, shortcut, hint and, where given, tag. A key may appear
// in several rows: "Ins" belongs to actBankNew, actNewUser, actAddQuestion, actExamNew and
// actExamQnSelect. The table is built on the first call and lives until the program ends, so
// references into it stay valid.
const std::vector<TActionSpec> &MainActionSpecs()
{
    // The names are also used as literals in app/MainActionRules.cpp, so a row renamed here must
    // be renamed there. Many hints are empty because that code supplies them from the settings'
    // labels.
    static const std::vector<TActionSpec> specs = {
        {"actBankNew", "Banks", "New", "Ins", ""},
        {"actBankOpen", "Banks", "Open", "Enter", ""},
        {"actBankSaveAs", "Banks", "Save As", "Ctrl+Shift+S", ""},
        {"actFileExit", "File", "Exit", "Alt+F4", "Exit|Exit TLHV"},
        {"actEditCut", "Edit", "Cut", "Ctrl+X", "Cut|Cuts the selection and puts it on the Clipboard"},
        {"actEditCopy", "Edit", "Copy", "Ctrl+C", "Copy|Copies the selection and puts it on the Clipboard"},
        {"actEditPaste", "Edit", "Paste", "Ctrl+V", "Paste|Inserts Clipboard contents"},
        {"actViewUsers", "", "Users", "Ctrl+4", "Users|View list of Users"},
        {"actNewUser", "Users", "New", "Ins", "New User|Add a new user"},
        {"actDeleteUser", "Users", "Delete", "Del", "Delete User"},
        {"actEditUser", "Users", "Edit", "Enter", "Edit User|Edit user details"},
        {"actFindText", "Questions", "Find Text", "Ctrl+F", "Find Text in Questions"},
        {"actViewSidebar", "View", "Show Sidebar", "", "Sidebar|Show sidebar on screen"},
        {"actViewToolbar", "View", "Show Toolbar", "", "Toolbar|Show toolbar on screen"},
        {"actViewLabels", "View", "Text Labels", "", "Text labels|Show text labels on toolbar buttons"},
        {"actOptions", "Options", "Options", "Ctrl+Shift+O", "Options|Set system options"},
        {"actChangePassword", "Users", "Change Password", "", "Change Password|Change your login password"},
        {"actLogOff", "File", "Log Off", "", "Log off| Log off current user"},
        {"actViewBanks", "", "Banks", "Ctrl+1", ""},
        {"actViewExams", "", "Examinations", "Ctrl+3", ""},
        {"actViewQuestions", "", "Questions", "Ctrl+2", ""},
        {"actBankEdit", "Banks", "Edit", "Ctrl+Enter", ""},
        {"actBankDelete", "Banks", "Delete", "Del", ""},
        {"actAddCategory", "Categories", "Add", "Shift+Ins", ""},
        {"actDeleteCategory", "Categories", "Delete", "Shift+Del", ""},
        {"actEditCategory", "Categories", "Edit", "F2", ""},
        {"actAddQuestion", "Questions", "Add", "Ins", ""},
        {"actDeleteQuestion", "Questions", "Remove", "Del", ""},
        {"actEditQuestion", "Questions", "Edit", "Enter", ""},
        {"actDuplicateQuestion", "Questions", "Duplicate", "Ctrl+Shift+S", ""},
        {"actFindQuestion", "Questions", "Find", "Ctrl+G", ""},
        {"actExamNew", "Exams", "New", "Ins", ""},
        {"actExamOpen", "Exams", "Open", "Enter", "", -1},
        {"actExamSaveAs", "Exams", "Save as", "Ctrl+Shift+S", ""},
        {"actExamDelete", "Exams", "Delete", "Del", "", -1},
        {"actExamEdit", "Exams", "Edit", "Ctrl+Enter", ""},
        {"actExamQnSelect", "ExamQns", "Add", "Ins", ""},
        {"actExamQnRemove", "ExamQns", "Remove", "Del", ""},
        {"actExamQnView", "ExamQns", "View", "Enter", ""},
        {"actExamQnItems", "ExamQns", "Items", "Shift+Enter", ""},
        {"actExamQnMoveUp", "ExamQns", "&Up", "Ctrl+Up", ""},
        {"actExamQnMoveDown", "ExamQns", "&Down", "Ctrl+Down", ""},
        {"actExamPrint", "Exams", "Print", "Ctrl+P", "", -1},
        {"actExamLock", "Exams", "Lock", "Ctrl+L", ""},
        {"actExamUnlock", "Exams", "Unlock", "Ctrl+U", ""},
        {"actImportStats", "Tools", "Import Statistics", "", "Import Statistics"},
        {"actExamExport", "Exams", "Export", "Ctrl+S", "Export"},
        {"actExamImport", "Exams", "Import Statistics", "Ctrl+O", "Import Statistics from Ferncast"},
        {"actExamQnRandomise", "ExamQns", "Random", "Ctrl+Right", ""},
        {"actExamQnTest", "ExamQns", "Test Question", "Ctrl+M", ""},
        {"actExamQnShowBankNo", "ExamQns", "Bank Question Numbers", "", ""},
        {"actExamQnShowTestQns", "ExamQns", "Show Test Questions", "", ""},
        {"actReports", "Tools", "Reports", "Ctrl+Shift+R", "Reports"},
        {"actDatabaseMaintenance", "Tools", "Database Maintenance", "Ctrl+Shift+M", "Maintain Database"},
        {"actHelpContents", "Help", "Tollhaven User Guide", "", ""},
        {"actHelpIntroduction", "Help", "&Tollhaven Help", "", ""},
        {"actHelpSupport", "Help", "&Website", "", ""},
        {"actImportQuestion", "Questions", "Import", "Ctrl+O", ""},
        {"actCutQuestion", "Questions", "Cut", "Ctrl+X", ""},
        {"actCutQuestionAdd", "Questions", "actCutQuestionAdd", "Ctrl+Shift+X", "", 1},
        {"actCopyQuestion", "Questions", "Copy", "Ctrl+C", ""},
        {"actCopyQuestionAdd", "Questions", "actCopyQuestionAdd", "Ctrl+Shift+C", "", 1},
        {"actPasteQuestion", "Questions", "Paste", "Ctrl+V", ""},
        {"actSelectAllQuestion", "Questions", "Select All", "Ctrl+A", ""},
        {"actBankConvertSTF", "Banks", "to Single True/False", "", "Convert Bank to Single True/False"},
        {"actReplaceText", "Questions", "Replace Text", "Ctrl+R", "Find and Replace Text in Questions", 1},
        {"actPrintQuestion", "Questions", "Print", "Ctrl+P", "Print Question"},
        {"actPreviewQuestion", "Questions", "Preview", "Ctrl+Q", "Preview Question"},
        {"actExamQnPrint", "ExamQns", "Print", "Ctrl+P", "Print Question"},
        {"actExamQnPreview", "ExamQns", "Preview", "Ctrl+Q", "Preview Question"},
        {"actExamNewVersion", "Exams", "New Version", "Ctrl+N", ""},
        {"actExamVersionReport", "Exams", "Version Report", "", "Print Version Report"},
        {"actExportQuestion", "Questions", "Export", "Ctrl+S", ""},
        {"actBankObjectives", "Banks", "Course Objectives", "F4", "Edit Course Objectives"},
        {"actBankOverview", "Tools", "Overview", "F7", ""},
        {"actSelectionWizard", "Questions", "Selection Wizard", "F3", ""},
        {"actShowStatus", "Questions", "Status", "", ""},
        {"actShowLastUsed", "Questions", "Last Used Date", "", ""},
        {"actManifestAddExam", "Manifest", "Add", "", ""},
        {"actManifestNew", "Manifest", "New", "", ""},
        {"actManifestDelete", "Manifest", "Delete", "", ""},
        {"actManifestEdit", "Manifest", "Edit", "", ""},
        {"actManifestOpen", "Manifest", "Open", "", ""},
        {"actManifestExport", "Manifest", "Export", "", ""},
        {"actManifestImport", "Manifest", "Import", "", ""},
        {"actManifestRemoveExam", "Manifest", "Remove", "", "Remove Exam from Manifest"},
        {"actManifestExamUp", "Manifest", "Up", "", ""},
        {"actManifestExamDown", "Manifest", "Down", "", ""},
        {"actExamQnMove", "ExamQns", "&Move", "Ctrl+Left", ""},
        {"actExamOverview", "Exams", "Show Overview", "F4", "Show Exam Overview"},
        {"actFormatting", "Options", "Formatting", "Ctrl+Shift+F", "Define Formatting"},
        {"actShowCrossRef", "Questions", "Cross Reference", "", ""},
        {"actShowStyle", "Questions", "Question Style", "", ""},
        {"actShowBiserial", "Questions", "Last Point Biserial", "", ""},
        {"actShowColumns", "Questions", "Show Columns", "F8", ""},
        {"actExamQnShowColumns", "ExamQns", "Show Columns", "F8", ""},
        {"actUndeleteQuestion", "Questions", "Undelete", "", ""},
        {"actBankUndelete", "Banks", "Undelete", "", ""},
        {"actExamUndelete", "Exams", "Undelete", "", ""},
        {"actRefresh", "", "Refresh", "F5", ""},
        {"actViewAuditLog", "Tools", "View Audit Log", "", ""},
        {"actExamViewAuditLog", "Exams", "View Audit Log", "", ""},
        {"actBankViewAuditLog", "Banks", "View Audit Log", "", ""},
        {"actToolsAuditMaintenance", "Tools", "Audit Maintenance", "", ""},
        {"actForceBug", "File", "actForceBug", "Ctrl+Shift+Alt+F11", ""},
    };
    return specs;
}

// Gives the key sequences that stand for one shortcut text: none for an empty text, two for Enter,
// otherwise one.
QList<QKeySequence> ShortcutKeys(const QString &shortcut)
{
    // Without this an empty text would yield a list holding one empty sequence, and the dispatcher
    // would count it as a key.
    if (shortcut.isEmpty())
        return {};
    QString text = shortcut;
    // Qt treats the main Return key and the keypad's Enter as different keys, so a command on
    // Enter has to answer to both. Testing for the whole word or a "+Enter" ending finds it with
    // or without modifiers.
    if (text == QLatin1String("Enter") || text.endsWith(QLatin1String("+Enter"))) {
        // Five is the length of "Enter". "Ctrl+Enter" has ten characters, so the prefix is "Ctrl+"
        // and the result is Ctrl+Return and Ctrl+Enter; for plain "Enter" the prefix is empty.
        const QString prefix = text.left(text.size() - 5);
        return {QKeySequence(prefix + QStringLiteral("Return")), QKeySequence(prefix + QStringLiteral("Enter"))};
    }
    return {QKeySequence(text)};
}

// Category, Tag and Keys become dynamic properties, found again only by these exact names. The
// owner becomes the action's parent and deletes it; with a null owner that falls to the caller.
QAction *CreateAction(const TActionSpec &spec, QObject *owner)
{
    auto *action = new QAction(owner);
    action->setObjectName(QString::fromLatin1(spec.Name));
    action->setProperty("Category", QString::fromLatin1(spec.Category));
    action->setProperty("Tag", spec.Tag);
    const QList<QKeySequence> keys = ShortcutKeys(QString::fromLatin1(spec.Shortcut));
    // Were the keys set as the action's own shortcuts, Qt would find a key shared by two enabled
    // actions ambiguous and trigger neither. Readers must ask for this same list type, since a
    // QVariant that cannot be converted yields an empty list and the key would be lost without a
    // message.
    action->setProperty("Keys", QVariant::fromValue(keys));
    // Caption and hint are read as UTF-8, while name, category and shortcut are read as Latin-1,
    // so only these two columns may hold text beyond that range.
    SetActionCaption(action, QString::fromUtf8(spec.Caption));
    SetActionHint(action, QString::fromUtf8(spec.Hint));
    return action;
}

// The window is the parent, so the dispatcher is deleted with it.
TShortcutDispatcher::TShortcutDispatcher(QWidget *window) : QObject(window), fWindow(window) {}

// Replaces the action list and rebuilds the shortcuts from it. The actions are only borrowed: they
// must stay alive for as long as they are in the list.
void TShortcutDispatcher::SetActions(const QList<QAction *> &actions)
{
    // This has to come before the loop below, because Keys() reads the stored list.
    fActions = actions;
    // The old shortcuts must go before new ones are made, since two on the same key would be
    // ambiguous and neither would fire normally. qDeleteAll frees the objects but leaves their
    // pointers in the list, hence the clear().
    qDeleteAll(fShortcuts);
    fShortcuts.clear();
    for (const QKeySequence &key : Keys()) {
        auto *shortcut = new QShortcut(key, fWindow);
        // The key works whichever child has the focus, as long as this window is the active one
        // and the focused widget does not claim the key for itself.
        shortcut->setContext(Qt::WindowShortcut);
        // The key is captured by value because the loop variable is gone when the shortcut fires.
        // The target is looked up at each press, so a change in the actions' state needs no new
        // shortcuts.
        connect(shortcut, &QShortcut::activated, this, [this, key] { Dispatch(key); });
        fShortcuts.append(shortcut);
    }
}

// Collects the distinct keys in order of first appearance. With actBankNew and actNewUser both on
// "Ins", that key is listed once; an action without keys adds nothing.
QList<QKeySequence> TShortcutDispatcher::Keys() const
{
    QList<QKeySequence> keys;
    for (const QAction *action : fActions)
        for (const QKeySequence &key : action->property("Keys").value<QList<QKeySequence>>())
            if (!keys.contains(key))
                keys.append(key);
    return keys;
}

// The first action in list order that has the key and passes ActionTakesKey wins, so the order of
// the list decides between actions that would both take it. In table order actEditCut comes before
// actCutQuestion, so for Ctrl+X the text command is asked first. Gives nullptr when no action
// qualifies.
QAction *TShortcutDispatcher::Target(const QKeySequence &key) const
{
    for (QAction *action : fActions)
        if (action->property("Keys").value<QList<QKeySequence>>().contains(key) && ActionTakesKey(action))
            return action;
    return nullptr;
}

// True means that an action was found and triggered, not that its command succeeded; false means
// that none took the key and nothing happened.
bool TShortcutDispatcher::Dispatch(const QKeySequence &key)
{
    QAction *action = Target(key);
    if (!action)
        return false;
    // With direct connections the command's handlers run inside this call, so a handler that opens
    // a modal dialog holds up the return until the dialog closes.
    action->trigger();
    return true;
}
