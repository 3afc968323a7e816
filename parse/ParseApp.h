#pragma once
// The program run of the template tool, apart from main() so that its steps stay in one place.
#include "parse/CommandLine.h"

#include <QString>
#include <cstdio>

QString UsageText();

// Runs the tool on the command line; writes the result for standard output and every failure
// message to AOut, failure messages also to AErr with ":verbose". Returns the exit code:
// 0 done, 10 done with a failed database batch under "force", 1 failed.
int RunParse(TCommandLine &ACommandLine, FILE *AOut, FILE *AErr, FILE *AIn);
