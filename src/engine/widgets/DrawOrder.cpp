#include "engine/widgets/DrawOrder.h"

#include "engine/World.h"
#include "engine/widgets/Canvas.h"

#include <algorithm>

namespace engine {

namespace {

// One run of objects drawn together: a sorting-root canvas's subtree, or loose objects outside any
// canvas (sorting order 0).
struct Batch {
    int order = 0;
    std::size_t sequence = 0;
    std::vector<Object*> objects;
};

class Collector {
public:
    void run(Object* root, bool includeRoot) {
        std::size_t loose = newBatch(0);
        if (includeRoot) {
            visit(root, loose);
        } else {
            for (auto& c : root->children()) visit(c.get(), loose);
        }
    }

    std::vector<Object*> finish() {
        std::stable_sort(_batches.begin(), _batches.end(),
                         [](const Batch& a, const Batch& b) { return a.order < b.order; });
        std::vector<Object*> out;
        for (auto& b : _batches) out.insert(out.end(), b.objects.begin(), b.objects.end());
        return out;
    }

private:
    std::size_t newBatch(int order) {
        _batches.push_back({order, _batches.size(), {}});
        return _batches.size() - 1;
    }

    // `batch` is where o's run continues; it moves on to a fresh batch when o opens its own sorting
    // root, so that later siblings draw above that canvas when their orders are equal.
    void visit(Object* o, std::size_t& batch) {
        if (!o->activeInHierarchy() || o->isDestroyed()) return;
        std::size_t own = batch;
        bool sortingRoot = false;
        if (o->isKind(OBJECT_KIND_CANVAS)) {
            auto* canvas = static_cast<Canvas*>(o);
            if (!canvas->enabled()) return;
            if (canvas->isSortingRoot()) {
                own = newBatch(canvas->sortingOrder());
                sortingRoot = true;
            }
        }
        _batches[own].objects.push_back(o);
        // Index loop: the batch vector may grow (and move) while children are visited.
        for (std::size_t i = 0; i < o->childCount(); ++i) visit(o->child(i), own);
        if (sortingRoot) batch = newBatch(_batches[batch].order);
    }

    std::vector<Batch> _batches;
};

}  // namespace

std::vector<Object*> DrawOrder::collect(const World& world) {
    Collector c;
    c.run(world.sceneRoot(), false);
    c.run(world.persistentRoot(), false);
    return c.finish();
}

std::vector<Object*> DrawOrder::collect(Object* root) {
    Collector c;
    if (root != nullptr) c.run(root, true);
    return c.finish();
}

}  // namespace engine
