// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the EPG variables mean and which choices the calculator makes, for `epgvars --help` and
// the analyser's help window. Both are built from the same catalogue and conventions table as
// the calculations, so a new variable or option cannot be missing from the help.

#include <QString>
#include <QStringList>

// True for the variables whose formulas were recalled from the literature without its exact
// wording at hand: their names stay stable, their formulas are the defaults offered.
bool IsRecalledEpgVariable(const QString& code);
// The choices made here where the definitions leave a rule open, one sentence each.
QStringList EpgOpenChoices();

QString EpgVarsHelpText();
// A section of the analyser's help (HTML): the window, the conventions and the variables.
QString EpgVariablesHelpHtml();
// A section of the analyser's help (HTML): the mark checks and the waveform timeline.
QString EpgChecksHelpHtml();
