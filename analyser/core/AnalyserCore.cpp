#include "AnalyserCore.h"
