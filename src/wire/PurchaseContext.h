#pragma once

#include <string>

namespace wire {

// A store purchase as the server records it, once per order number.
struct PurchaseContext {
    std::string order_number;
    // The product identifier.
    std::string purchased;
    int qty = 0;
    float cost = 0;
    bool hacked = false;

    bool operator==(const PurchaseContext&) const = default;

    template <class V>
    void visitFields(V& v) {
        v("order_number", order_number);
        v("purchased", purchased);
        v("qty", qty);
        v("cost", cost);
        v("hacked", hacked);
    }
};

}  // namespace wire
