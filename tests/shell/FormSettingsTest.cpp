// Remembered dialog bounds: applying them on the screens there are, and keeping them in the settings store.
#include "shell/FormSettings.h"
#include "data/DatabaseIniFile.h"
#include "data/Defaults.h"
#include "shell/BaseDialogForm.h"
#include "shell/Password.h"
#include "shell/UserEditor.h"
#include "util/IniFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// Q_OBJECT gives the class its own name in the meta-object, and the tests below find its entry in
// the list under that name. The macro stands in a .cpp file, so the .moc include at the end is
// needed for it to link.
class TfrmBoundsProbe : public TfrmBaseDialog
{
    Q_OBJECT
public:
    TfrmBoundsProbe() { resize(300, 200); }
};

namespace
{

// One row of the table: the bounds that were stored, the work areas at hand when they are applied,
// and the geometry the form must end up with.
struct TBoundsCase {
    const char *Name;
    QRect Saved;            // left, top, width, height
    QList<QRect> WorkAreas; // the first is the primary screen
    TFormSettingsOptions Options;
    // False fixes the form at 300 x 200 before the settings are applied. With fsoForcePosition
    // alone, a sizeable form still takes the saved size, while a fixed one takes only the place.
    bool Sizeable;
    QRect Expected;
};

// GoogleTest finds this function by argument-dependent lookup and prints the case name in its
// output instead of the raw bytes of the struct.
void PrintTo(const TBoundsCase &c, std::ostream *os)
{
    *os << c.Name;
}

class FormSettingsBounds : public ::testing::TestWithParam<TBoundsCase>
{
};

TEST_P(FormSettingsBounds, SavedBoundsLandInsideAWorkArea)
{
    const TBoundsCase &c = GetParam();
    QWidget form;
    // No saved position in the table equals (40, 50), so a case that expects it proves the place
    // was left alone.
    form.setGeometry(40, 50, 300, 200);
    if (!c.Sizeable)
        form.setFixedSize(300, 200);
    TFormSettings settings;
    settings.Left = c.Saved.left();
    settings.Top = c.Saved.top();
    // Right and Bottom lie one past the last pixel: left 100 and width 400 give 500, where
    // QRect::right() would give 499.
    settings.Right = c.Saved.left() + c.Saved.width();
    settings.Bottom = c.Saved.top() + c.Saved.height();
    settings.Options = c.Options;
    settings.AssignTo(form, c.WorkAreas);
    EXPECT_EQ(form.geometry(), c.Expected) << c.Name;
}

// The list of the settings service is expected to start with this same set, as a test further down
// checks.
const TFormSettingsOptions kBoth = TFormSettingsOptions(fsoForcePosition) | fsoForceSize;
const QList<QRect> kOneScreen{QRect(0, 0, 1024, 768)};

// A saved corner outside the work areas centres the form on the first one: (1024 - 400) / 2 = 312
// and (768 - 300) / 2 = 234. Below the panel, y = 5 lies above the area's top of 32, so the form
// goes to 32 + (736 - 200) / 2 = 300. A corner inside keeps the form there but pushes it back from
// the edge: 800 - 300 = 500 and 600 - 200 = 400. A size larger than the area is cut down to it
// first.
INSTANTIATE_TEST_SUITE_P(
    FormSettings, FormSettingsBounds,
    ::testing::Values(TBoundsCase{"OnTheScreen", QRect(100, 80, 400, 300), kOneScreen, kBoth, true,
                                  QRect(100, 80, 400, 300)},
                      TBoundsCase{"MonitorGoneCentredOnFirst", QRect(3000, 100, 400, 300), kOneScreen, kBoth, true,
                                  QRect(312, 234, 400, 300)},
                      TBoundsCase{"FirstMonitorNotAtOrigin",
                                  QRect(-2000, 100, 400, 300),
                                  {QRect(1920, 0, 1280, 1024)},
                                  kBoth,
                                  true,
                                  QRect(1920 + 440, 362, 400, 300)},
                      TBoundsCase{"SmallerScreenSizeKeptToWorkArea",
                                  QRect(100, 100, 900, 700),
                                  {QRect(0, 0, 800, 600)},
                                  kBoth,
                                  true,
                                  QRect(0, 0, 800, 600)},
                      TBoundsCase{"OverTheEdgeMovedBackIn",
                                  QRect(700, 500, 300, 200),
                                  {QRect(0, 0, 800, 600)},
                                  kBoth,
                                  true,
                                  QRect(500, 400, 300, 200)},
                      TBoundsCase{"WorkAreaBelowAPanel",
                                  QRect(10, 5, 300, 200),
                                  {QRect(0, 32, 1024, 736)},
                                  kBoth,
                                  true,
                                  QRect(362, 300, 300, 200)},
                      TBoundsCase{"FixedBorderKeepsItsSize", QRect(100, 80, 400, 300), kOneScreen,
                                  TFormSettingsOptions(fsoForcePosition), false, QRect(100, 80, 300, 200)},
                      TBoundsCase{"SizeableBorderTakesTheSize", QRect(100, 80, 400, 300), kOneScreen,
                                  TFormSettingsOptions(fsoForcePosition), true, QRect(100, 80, 400, 300)},
                      TBoundsCase{"NoForcedPositionKeepsThePlace", QRect(100, 80, 400, 300), kOneScreen,
                                  TFormSettingsOptions(fsoForceSize), true, QRect(40, 50, 400, 300)}));

TEST(FormSettings, ListGoesThroughTheIniAsSectionsPerFormKey)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("forms.ini"));
    {
        TFormSettingsList list(QStringLiteral("Forms"));
        QWidget form;
        form.setGeometry(11, 22, 333, 244);
        list.SaveForm(QStringLiteral("TfrmViewFile"), form);
        // The same widget is saved again under another key with other bounds, so SaveForm has to
        // take the numbers at the moment of the call.
        form.setGeometry(5, 6, 70, 80);
        list.SaveForm(QStringLiteral("TfrmAudit"), form);
        TIniFile ini(file);
        // This section is put in before WriteIni runs, to show that writing the list leaves
        // foreign entries in place.
        ini.WriteString(QStringLiteral("Forms_Stale"), QStringLiteral("Left"), QStringLiteral("1"));
        list.WriteIni(ini);
        ini.UpdateFile();
    }
    TIniFile ini(file);
    // The section with the list's name holds one entry per form key, and each form's numbers are
    // in a section of their own named after both. Right is 11 + 333 = 344 and Bottom is 22 + 244 =
    // 266.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Forms"), QStringLiteral("TfrmViewFile"), QString()), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Forms_TfrmViewFile"), QStringLiteral("Left"), -1), 11);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Forms_TfrmViewFile"), QStringLiteral("Top"), -1), 22);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Forms_TfrmViewFile"), QStringLiteral("Right"), -1), 344);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Forms_TfrmViewFile"), QStringLiteral("Bottom"), -1), 266);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Forms_TfrmViewFile"), QStringLiteral("WindowState"), -1), 0);
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("Forms_Stale"))) << "entries are never removed by the list";

    TFormSettingsList read(QStringLiteral("Forms"));
    // The options are set before reading, because the entries that ReadIni creates are expected to
    // carry them.
    read.SetOptions(kBoth);
    read.ReadIni(ini);
    // Forms_Stale has a section but no entry under Forms, so it is not counted.
    ASSERT_EQ(read.Count(), 2);
    const TFormSettings *audit = read.Find(QStringLiteral("tfrmaudit"));
    ASSERT_NE(audit, nullptr) << "form keys compare without case, as ini keys do";
    // This QRect constructor takes the last pixel inside the rectangle, hence the - 1: Right is 5
    // + 70 = 75, so the corner is at 74.
    EXPECT_EQ(QRect(QPoint(audit->Left, audit->Top), QPoint(audit->Right - 1, audit->Bottom - 1)), QRect(5, 6, 70, 80));
    EXPECT_EQ(audit->Options, kBoth);
}

TEST(FormSettings, DialogOpensWhereItWasLeftOnceItsBoundsAreKept)
{
    TFormSettingsList list(QStringLiteral("Forms"));
    list.SetOptions(kBoth);
    // Dialogs reach the list through this global pointer. It points at a local variable, so it
    // must be set back to nullptr before the test returns.
    SetFormSettingsList(&list);
    {
        TfrmBoundsProbe first;
        EXPECT_FALSE(first.HasFormSettings());
        first.move(120, 90);
        first.show();
        EXPECT_EQ(first.pos(), QPoint(120, 90)) << "the first time the designed place is used";
        first.setGeometry(150, 110, 420, 260);
        // Hiding is what stores the bounds. The next block makes a new dialog, so the list is the
        // only way the geometry can reach it.
        first.hide();
    }
    {
        TfrmBoundsProbe second;
        EXPECT_TRUE(second.HasFormSettings());
        second.show();
        EXPECT_EQ(second.geometry(), QRect(150, 110, 420, 260));
        second.hide();
    }
    {
        // An embedded dialog keeps its place in the panel, but still stores its bounds.
        QWidget panel;
        panel.resize(600, 400);
        TfrmBoundsProbe embedded;
        embedded.Embed(&panel);
        panel.show();
        // The list holds 420 x 260 by now, and an embedded dialog must not be forced to that size.
        EXPECT_NE(embedded.size(), QSize(420, 260));
        embedded.hide();
        // The entry is read while the dialog still exists, so the hide above must have replaced
        // the earlier width of 420 with the embedded one.
        EXPECT_EQ(list.Find(QStringLiteral("TfrmBoundsProbe"))->Right -
                      list.Find(QStringLiteral("TfrmBoundsProbe"))->Left,
                  embedded.width());
    }
    SetFormSettingsList(nullptr);
}

// A viewer made to open maximised opens so again after it was once closed in a normal window.
TEST(FormSettings, AWindowMadeToOpenMaximisedDoesSoEveryTime)
{
    TFormSettingsList list(QStringLiteral("Forms"));
    list.SetOptions(kBoth);
    SetFormSettingsList(&list);
    // The first run finds no entry. The second finds the normal bounds stored by the first, and
    // these must not win over the maximised state set before show().
    for (int run = 0; run < 2; ++run) {
        TfrmBoundsProbe viewer;
        viewer.setWindowState(Qt::WindowMaximized);
        viewer.show();
        EXPECT_TRUE(viewer.windowState().testFlag(Qt::WindowMaximized)) << "run " << run;
        // The window leaves the maximised state before it is hidden, so that a normal window is
        // what gets stored.
        viewer.setWindowState(Qt::WindowNoState);
        viewer.setGeometry(100, 100, 300, 200);
        viewer.hide();
    }
    SetFormSettingsList(nullptr);
}

// Both dialogs report the same form key, so the key alone cannot tell their entries apart. Were
// they to share one, the password dialog, hidden last, would give the editor its 420 x 230.
TEST(FormSettings, DialogsThatShareAFormKeyKeepTheirOwnSizes)
{
    TFormSettingsList list(QStringLiteral("Forms"));
    list.SetOptions(kBoth);
    SetFormSettingsList(&list);
    {
        TfrmUserEdit editor; // a new user: form key "NEW"
        editor.show();
        editor.resize(700, 520);
        editor.hide();
        TfrmPassword password; // its password: form key "NEW" too
        password.show();
        password.resize(420, 230);
        password.hide();
    }
    TfrmUserEdit editor;
    editor.show();
    EXPECT_EQ(editor.size(), QSize(700, 520));
    editor.hide();
    TfrmPassword password;
    password.show();
    EXPECT_EQ(password.size(), QSize(420, 230));
    password.hide();
    SetFormSettingsList(nullptr);
}

TEST(FormSettings, SettingsObjectReadsAndWritesTheGlobalList)
{
    auto service = std::make_unique<TFormSettingsService>();
    // The service is handed over in the last place, and the checks below go through
    // ProgramServices() and FormSettingsList() rather than the local pointer.
    TProgramServicesScope installed({nullptr, nullptr, nullptr, nullptr, service.get()});
    TFormSettingsList *list = FormSettingsList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Section(), QStringLiteral("Forms"));
    EXPECT_EQ(list->Options(), kBoth);
    ASSERT_EQ(ProgramServices().FormSettings, service.get());
    QWidget form;
    form.setGeometry(7, 8, 90, 60);
    list->SaveForm(QStringLiteral("TfrmPrintOptions"), form);
    TDatabaseIniFile store; // no connection: the rows stay in memory
    ProgramServices().FormSettings->Save(store);
    EXPECT_EQ(store.ReadInteger(QStringLiteral("Forms_TfrmPrintOptions"), QStringLiteral("Right"), 0), 97);
    // Emptying the list first makes sure that what Find returns afterwards came from the store:
    // Right 7 + 90 = 97, Bottom 8 + 60 = 68.
    list->Clear();
    ProgramServices().FormSettings->Load(store);
    ASSERT_NE(list->Find(QStringLiteral("TfrmPrintOptions")), nullptr);
    EXPECT_EQ(list->Find(QStringLiteral("TfrmPrintOptions"))->Bottom, 68);
    // Destroying the service must also clear the global pointer, even while the scope is still in
    // place. The local list pointer must not be used after this.
    service.reset();
    EXPECT_EQ(FormSettingsList(), nullptr);
}

// With no list set, showing and hiding must work without one, and the dialog stays where it was
// moved.
TEST(FormSettings, WithoutAGlobalListNothingIsRemembered)
{
    SetFormSettingsList(nullptr);
    TfrmBoundsProbe dialog;
    dialog.move(33, 44);
    dialog.show();
    dialog.hide();
    EXPECT_FALSE(dialog.HasFormSettings());
    EXPECT_EQ(dialog.pos(), QPoint(33, 44));
}

} // namespace

#include "FormSettingsTest.moc"
