#pragma once
// The one message every window shows when its save was overtaken by someone else's (EChangedByOther): what was
// being saved, who saved it first and when, that nothing was saved, and the choices the window has.
#include <QString>

class EChangedByOther;
class QWidget;

enum class TChangedByOtherChoice {
    Reload,    // discard the user's work and show what is stored now
    KeepAsNew, // keep the user's work as a new object beside the other's
    Stay,      // go back to the user's work, unsaved
};

// Asks through the program's message service. what names the object ("Question 5"); newKind is the kind a copy
// would be ("Question"), or empty where keeping the work as a new object does not fit.
TChangedByOtherChoice AskChangedByOther(const EChangedByOther &conflict, const QString &what, const QString &newKind,
                                        QWidget *owner = nullptr);
