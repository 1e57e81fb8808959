#include "RecorderCore.h"
