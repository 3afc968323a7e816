/*
 * Remembers where windows were and puts them back. SaveForm captures a widget's bounds in an entry
 * of the sorted list, filed under a key, and LoadForm applies that entry to a widget again.
 * ReadIni and WriteIni move the whole list between memory and the ini store. TFormSettingsService
 * owns one such list and publishes it through the global gList while it lives. Its Load has to run
 * before LoadForm can find bounds from an earlier session.
 */
#include "shell/FormSettings.h"

#include "data/Defaults.h"
#include "util/Exceptions.h"
#include "util/IniFiles.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <memory>

namespace
{

// Borrowed, not owned: whoever installs a list must clear or replace this pointer before deleting
// it.
TFormSettingsList *gList = nullptr;

bool IsSizeable(const QWidget &form)
{
    // A fixed-size widget has equal minimum and maximum sizes. A form fixed in one direction only
    // still counts as sizeable.
    return form.minimumSize() != form.maximumSize();
}

// The primary screen goes first because AssignTo falls back on the first area, and the loop skips
// it so it is not listed twice. Without screens the list is empty.
QList<QRect> ScreenWorkAreas()
{
    QList<QRect> areas;
    if (QScreen *primary = QGuiApplication::primaryScreen())
        areas << primary->availableGeometry();
    for (QScreen *screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            areas << screen->availableGeometry();
    return areas;
}

} // namespace

void TFormSettings::Assign(const QWidget &form)
{
    // The geometry of an embedded widget is relative to its parent, so its origin is mapped to the
    // screen to match what a window stores.
    const QRect bounds = form.isWindow() ? form.geometry() : QRect(form.mapToGlobal(QPoint(0, 0)), form.size());
    Left = bounds.left();
    Top = bounds.top();
    // Computed from the width because QRect::right() is one less: left 100 and width 300 store
    // 400, while right() would give 399.
    Right = Left + bounds.width();
    Bottom = Top + bounds.height();
    const Qt::WindowStates state = form.windowState();
    WindowState = state.testFlag(Qt::WindowMaximized) ? 2 : state.testFlag(Qt::WindowMinimized) ? 1 : 0;
}

// Copies bounds and state but leaves Options as they were.
void TFormSettings::Assign(const TFormSettings &source)
{
    Left = source.Left;
    Top = source.Top;
    Right = source.Right;
    Bottom = source.Bottom;
    WindowState = source.WindowState;
}

void TFormSettings::AssignTo(QWidget &form) const
{
    AssignTo(form, ScreenWorkAreas());
}

void TFormSettings::AssignTo(QWidget &form, const QList<QRect> &workAreas) const
{
    // Back to normal first, so that the geometry set below is that of the normal window; the saved
    // state is put on again at the end.
    form.setWindowState(Qt::WindowNoState);
    QRect bounds = form.geometry();
    // The form's own limits beat the saved size: a saved width of 300 with a minimum of 400 opens
    // at 400. Entries still at their zero defaults therefore open at the minimum size.
    if (Options.testFlag(fsoForceSize) || IsSizeable(form))
        bounds.setSize(QSize(Right - Left, Bottom - Top).expandedTo(form.minimumSize()).boundedTo(form.maximumSize()));
    if (Options.testFlag(fsoForcePosition)) {
        bounds.moveTopLeft(QPoint(Left, Top));
        const QRect *area = nullptr;
        // Only the top-left corner picks the area, so a window straddling two screens belongs to
        // the one it starts on.
        for (const QRect &candidate : workAreas)
            if (candidate.contains(bounds.topLeft())) {
                area = &candidate;
                break;
            }
        if (!area && !workAreas.isEmpty()) {
            // Saved on a monitor that is gone: centre on the first one. The offset of that monitor is added to
            // the centring, so a first monitor that does not start at 0,0 still gets the window on it.
            area = &workAreas.first();
            // For an 800x600 window and a 1920x1040 area starting at 1920,0, this gives left 1920
            // + 560 = 2480 and top 220.
            bounds.moveTopLeft(QPoint(area->left() + (area->width() - bounds.width()) / 2,
                                      area->top() + (area->height() - bounds.height()) / 2));
        }
        if (area) {
            // Saved on a larger screen: keep the whole window inside the work area it opens on.
            bounds.setSize(bounds.size().boundedTo(area->size()));
            // In an area from 0 to 1280, an 800 wide window may start at 480 at most, so a saved
            // left of 900 becomes 480. The size has to be cut before this, since std::clamp needs
            // an upper limit no lower than the lower one.
            bounds.moveLeft(std::clamp(bounds.left(), area->left(), area->left() + area->width() - bounds.width()));
            bounds.moveTop(std::clamp(bounds.top(), area->top(), area->top() + area->height() - bounds.height()));
        }
    }
    form.setGeometry(bounds);
    // Values other than 1 and 2 leave the window normal.
    if (WindowState == 2)
        form.setWindowState(Qt::WindowMaximized);
    else if (WindowState == 1)
        form.setWindowState(Qt::WindowMinimized);
}

void TFormSettings::ReadIni(TCustomIniFile &ini, const QString &section)
{
    Left = ini.ReadInteger(section, QStringLiteral("Left"), Left);
    Top = ini.ReadInteger(section, QStringLiteral("Top"), Top);
    Right = ini.ReadInteger(section, QStringLiteral("Right"), Right);
    Bottom = ini.ReadInteger(section, QStringLiteral("Bottom"), Bottom);
    WindowState = ini.ReadInteger(section, QStringLiteral("WindowState"), WindowState);
}

void TFormSettings::WriteIni(TCustomIniFile &ini, const QString &section) const
{
    ini.WriteInteger(section, QStringLiteral("Left"), Left);
    ini.WriteInteger(section, QStringLiteral("Top"), Top);
    ini.WriteInteger(section, QStringLiteral("Right"), Right);
    ini.WriteInteger(section, QStringLiteral("Bottom"), Bottom);
    ini.WriteInteger(section, QStringLiteral("WindowState"), WindowState);
}

// --- the list --------------------------------------------------------------------------------------------------

TFormSettingsList::TFormSettingsList()
{
    SetSorted(true);
}

TFormSettingsList::TFormSettingsList(const QString &section) : TFormSettingsList()
{
    fSection = section;
}

TFormSettingsList::~TFormSettingsList()
{
    // Emptied here because once this destructor has finished, virtual calls no longer reach this
    // class's DisposeObject.
    Clear();
}

void TFormSettingsList::DisposeObject(void *object)
{
    // The list holds untyped pointers, and deleting one needs its real type back, so only
    // TFormSettings objects may be added.
    delete static_cast<TFormSettings *>(object);
}

TFormSettings *TFormSettingsList::Find(const QString &key) const
{
    const int index = IndexOf(key);
    return index < 0 ? nullptr : ObjectAs<TFormSettings>(index);
}

TFormSettings *TFormSettingsList::Find(const QWidget &form) const
{
    // The name is that of the runtime class, provided it has Q_OBJECT. Forms of one class share an
    // entry unless callers pass keys of their own.
    return Find(QString::fromLatin1(form.metaObject()->className()));
}

bool TFormSettingsList::LoadForm(QWidget &form) const
{
    return LoadForm(QString::fromLatin1(form.metaObject()->className()), form);
}

bool TFormSettingsList::LoadForm(const QString &key, QWidget &form) const
{
    // An unknown key leaves the form untouched, and false tells the caller to place it some other
    // way.
    TFormSettings *settings = Find(key);
    if (!settings)
        return false;
    // Options are not kept in the ini, so the list's current ones are copied in at each use and a
    // later SetOptions also reaches existing entries.
    settings->Options = fOptions;
    settings->AssignTo(form);
    return true;
}

void TFormSettingsList::SaveForm(QWidget &form)
{
    SaveForm(QString::fromLatin1(form.metaObject()->className()), form);
}

void TFormSettingsList::SaveForm(const QString &key, QWidget &form)
{
    TFormSettings *settings = Find(key);
    if (!settings) {
        auto created = std::make_unique<TFormSettings>();
        // The raw pointer is taken before release() empties the owner, because the entry is filled
        // in after the list has it.
        settings = created.get();
        AddObject(key, created.release());
    }
    settings->Options = fOptions;
    settings->Assign(form);
}

void TFormSettingsList::ReadIni(TCustomIniFile &ini)
{
    // Entries are replaced, not merged, so pointers obtained from Find before this call are no
    // longer valid.
    Clear();
    TStringList keys;
    ini.ReadSection(fSection, keys);
    for (int i = 0; i < keys.Count(); ++i) {
        if (IndexOf(keys[i]) >= 0)
            continue;
        auto settings = std::make_unique<TFormSettings>();
        settings->Options = fOptions;
        // With the section "Forms", the key "frmLogin" is read from "Forms_frmLogin".
        settings->ReadIni(ini, fSection + QLatin1Char('_') + keys[i]);
        AddObject(keys[i], settings.release());
    }
}

void TFormSettingsList::WriteIni(TCustomIniFile &ini) const
{
    for (int i = 0; i < Count(); ++i) {
        ini.WriteString(fSection, Strings(i), QStringLiteral("1"));
        ObjectAs<TFormSettings>(i)->WriteIni(ini, fSection + QLatin1Char('_') + Strings(i));
    }
}

TFormSettingsList *FormSettingsList()
{
    return gList;
}

void SetFormSettingsList(TFormSettingsList *list)
{
    gList = list;
}

TFormSettingsService::TFormSettingsService() : fList(std::make_unique<TFormSettingsList>(QStringLiteral("Forms")))
{
    // Force size sends fixed-size forms through the sizing step too, but their equal minimum and
    // maximum still hold them at their own size.
    fList->SetOptions(TFormSettingsOptions(fsoForcePosition) | fsoForceSize);
    SetFormSettingsList(fList.get());
}

TFormSettingsService::~TFormSettingsService()
{
    // If another list has been installed since, it stays in place; only a pointer to the list
    // about to be destroyed is cleared.
    if (gList == fList.get())
        SetFormSettingsList(nullptr);
}

void TFormSettingsService::Load(TDatabaseIniFile &ini)
{
    fList->ReadIni(ini);
}

void TFormSettingsService::Save(TDatabaseIniFile &ini)
{
    fList->WriteIni(ini);
}
