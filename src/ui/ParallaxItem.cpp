#include "ui/ParallaxItem.h"
