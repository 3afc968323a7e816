#pragma once
// The identifiers of our QTI packages: the installation's own 8-digit code in every one, the item, section and
// manifest identifiers built from a question's source and number, and their reading back on import.
#include <QString>

// The 32-bit value of this installation as 8 upper-case hexadecimal digits: made once at random and kept in the
// global settings, so every package of the installation carries the same one.
QString QTIInstallationId();

// "URN:IMS-PLIRID-V1:TLHV:" + installation + ":qtiasiv1p2:" and ":imsmd_v1p2:".
QString QTIPrefix();
QString QTIMetadataPrefix();

struct TQTIOwnIdentifier {
    bool Own = false; // the identifier is one of ours
    QString Bank;     // the source bank
    int Number = -1;  // -1 when none could be read
    int Stem = -1;    // -1 when absent
};

// Our identifiers come as "URN:...:qtiasiv1p2:I_<bank>_<number>[_<stem>]" or, in older files, as four
// underscore-separated parts before "<bank>_<number>". The number and the stem are read from the right, so a bank
// file name holding underscores ("MY_BANK") still reads; withStem says whether a third part is a stem (inside a
// section) or belongs to the bank.
TQTIOwnIdentifier ParseOwnIdentifier(const QString &identifier, bool withStem);
