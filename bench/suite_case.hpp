// The body that every test of a generated benchmark suite runs: an empty one, or a fixed
// CPU-bound loop, chosen by the source file linked in.
#pragma once

namespace bench {

void suite_case();

}  // namespace bench
