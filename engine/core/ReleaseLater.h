#pragma once
#include <memory>

namespace engine {

// Drops `held` on a worker thread kept for that, so that the last reference to a large graph of
// plain data (records, JSON, animation curves) is not freed in the frame. Only for objects whose
// destruction touches nothing but their own memory: no GPU objects, no scene objects, nothing the
// frame thread reads without holding a reference. Releases run in the order they were handed over.
void ReleaseLater(std::shared_ptr<const void> held);

}  // namespace engine
