// The history's programs stand in one folder and hand work to each other by becoming one
// another: the same process, so whoever started the history sees no difference.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tazel {

// Becomes the program `name` in this program's folder (past any link to this one, such as the
// one on the PATH), with `args` as its arguments from argv[0] on. Returns only when it cannot,
// having said why on `err` as `self` says things; the status to exit with.
int Become_Program_Beside(const char* name, const std::vector<std::string>& args, const char* self,
                          std::ostream& err);

} // namespace tazel
