#include "Inspect.h"
