#include "goals/TimedChallengePopup.h"

void TimedChallengePopup::open() {}
