/*
 * Names purchaser groups and tests a purchase count against them. Groups overlap: 15 purchases are
 * admitted by NONE, PURCHASER and MINNOW.
 */
#include "goals/PurchaserStatus.h"

const char* toString(PurchaserStatus status) {
    switch (status) {
        case PurchaserStatus::NONE: return "NONE";
        case PurchaserStatus::NOT_A_PURCHASER: return "NOT_A_PURCHASER";
        case PurchaserStatus::PURCHASER: return "PURCHASER";
        case PurchaserStatus::MINNOW: return "MINNOW";
        case PurchaserStatus::WHALE: return "WHALE";
    }
    // Reached only by a number cast from outside the enumeration; leaving out a default lets
    // compilers warn about an unhandled enumerator.
    return "UNKNOWN";
}

bool admits(PurchaserStatus status, int purchases) {
    switch (status) {
        case PurchaserStatus::NONE: return true;
        case PurchaserStatus::NOT_A_PURCHASER: return purchases == 0;
        case PurchaserStatus::PURCHASER: return purchases != 0;
        case PurchaserStatus::MINNOW: return purchases >= 10 && purchases <= 20;
        case PurchaserStatus::WHALE: return purchases >= 20;
    }
    return false;
}
