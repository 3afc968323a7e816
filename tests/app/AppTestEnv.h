#pragma once
// One temporary home per test process, set before anything reads the folders (they are fixed at first use).
#include <QString>

QString TestHome();
