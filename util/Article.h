#pragma once

#include <QString>

// The noun after "a" or "an" as it is said: "an OSCE Station", "an Item", "a Station", "a User". The labels a school
// gives its things are its own, so a message cannot write the article into its text.
QString WithIndefiniteArticle(const QString &noun);
