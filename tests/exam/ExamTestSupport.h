#pragma once
// Examinations over banks and questions made through the model, on both backends, seen from the windows.
#include "shell/MainFormIntf.h"
#include "tests/model/exam/ExamModelTestSupport.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include <map>
#include <vector>

// A main window that only holds the shared actions and menus (hidden) a view binds; it stands in while it lives.
class TTestMainForm : public IMainForm
{
public:
    TTestMainForm(const std::vector<const char *> &actions, const std::vector<const char *> &menus)
    {
        for (const char *name : actions) {
            auto *a = new QAction(&fOwner);
            a->setObjectName(QString::fromLatin1(name));
            fActions[QString::fromLatin1(name)] = a;
        }
        for (const char *name : menus) {
            auto *m = new QMenu(&fOwner);
            m->setObjectName(QString::fromLatin1(name));
            m->menuAction()->setVisible(false);
            fMenus[QString::fromLatin1(name)] = m;
        }
        fPrevious = MainFormIntf;
        MainFormIntf = this;
    }
    ~TTestMainForm() override { MainFormIntf = fPrevious; }
    void EnableSideBarInteraction(bool) override {}
    void SetStatus(const QString &text) override { Status = text; }
    QAction *Action(const QString &name) const override
    {
        const auto found = fActions.find(name);
        return found == fActions.end() ? nullptr : found->second;
    }
    QMenu *Menu(const QString &name) const override
    {
        const auto found = fMenus.find(name);
        return found == fMenus.end() ? nullptr : found->second;
    }
    void ConfigureToolbar(QWidget *) override {}
    void SetActions() override {}
    void EnableAll(bool) override {}
    TBank *CurrentBank() const override { return nullptr; }
    void SetCurrentBank(TBank *) override {}
    void OpenCurrentBank() override {}
    QString Status;

private:
    QWidget fOwner;
    std::map<QString, QAction *> fActions;
    std::map<QString, QMenu *> fMenus;
    IMainForm *fPrevious = nullptr;
};
