#include "ui/ResizeItem.h"
