#include "app/Loading.h"

bool Loading::_showing = false;
int Loading::_showCount = 0;

void Loading::show(bool shouldShow) {
    if (shouldShow == _showing) return;
    _showing = shouldShow;
    if (shouldShow) ++_showCount;
}

void Loading::resetInstance() {
    _showing = false;
    _showCount = 0;
}
