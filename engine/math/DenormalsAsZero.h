#pragma once

namespace engine {

// While alive, the calling thread treats subnormal floats as zero, in and out (SSE's FTZ and DAZ),
// and puts the previous mode back when it ends. For numeric loops whose intermediate products can
// fall below the normal range (a chain of small rotations), where every subnormal operand costs a
// slow micro-code path on x86; the values affected are below 1e-38. Does nothing on processors
// that handle subnormals at full speed.
class DenormalsAsZero {
 public:
  DenormalsAsZero();
  ~DenormalsAsZero();
  DenormalsAsZero(const DenormalsAsZero&) = delete;
  DenormalsAsZero& operator=(const DenormalsAsZero&) = delete;

 private:
  unsigned saved_ = 0;
};

}  // namespace engine
