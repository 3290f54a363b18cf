#pragma once
// What the user is told when an import ends: why a file was refused, or how
// many persons joined which group and what was left out, and on request
// which lines (or contacts) and why.
#include "addressbook/ContactImport.h"
#include <QString>

// The import command as the menu names it, which titles its boxes too.
QString ImportCaption(bool Remote);

// Why a CSV file was not imported at all (its caps, or a file without a
// single line), as the error or information box says it; empty when the
// import has persons to add. A read error is the file's own failure and is
// raised by the caller, naming the file.
QString ImportRefusalText(const TContactImport& Import, const TCsvLimits& Limits, bool Remote);

// The summary after the persons joined GroupName (as the tree shows it):
// how many, how many were there already, how many lines or contacts were
// left out, a file with no column of numbers, a file that mixes character
// sets. With lines left out it ends in the question whether to see them.
QString ImportSummaryText(bool Remote, int Added, const QString& GroupName, const TContactImport& Import);

// The lines (or contacts) left out, one a line with the reason; the first
// MaxShown of them and a count of the rest, since a box taller than the
// screen would hide its own button.
QString SkippedLinesText(bool Remote, const TContactImport& Import, qsizetype MaxShown = 20);
