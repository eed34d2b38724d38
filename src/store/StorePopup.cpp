#include "store/StorePopup.h"

#include "store/OutOfPopup.h"
#include "util/Utils.h"

void StorePopup::open(DisplayPage page) {
    Utils::log("StorePopup::open(page {})", static_cast<int>(page));
    OutOfPopup::openStore(static_cast<OutOfPopup::DisplayPage>(static_cast<int>(page)));
}
