#pragma once
// Old Asyst data files (.DTA for hour 1, .DTB for hour 2, ...): the loader hands them here
// instead of reading them as hour files.

#include "HourLoading.h"

// Reads one Asyst data file with the same results as ReadHourFile. Throws EFileError.
THourData ReadAsystFile(const QString& name, int hour, QStringList* comments);
// Length of the file's recording in seconds. Throws EFileError.
double AsystDuration(const QString& name);
