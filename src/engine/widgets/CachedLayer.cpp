/*
 * Tags each layer with a kind and counts the living ones, so enclosing() can skip the parent
 * search when none exist.
 */
#include "engine/widgets/CachedLayer.h"

namespace engine {

int CachedLayer::_live = 0;

CachedLayer::CachedLayer(std::string name) : Object(std::move(name)) {
    addKind(OBJECT_KIND_CACHED_LAYER);
    ++_live;
}

CachedLayer::~CachedLayer() {
    --_live;
}

const CachedLayer* CachedLayer::enclosing(const Object& object) {
    if (_live <= 0) return nullptr;
    return object.findKindInParents<CachedLayer>(OBJECT_KIND_CACHED_LAYER);
}

}  // namespace engine
