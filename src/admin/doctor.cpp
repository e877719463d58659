#include "admin/doctor.hpp"

namespace zandor::admin {

int RunDoctor(const std::vector<std::string>&, std::ostream& out) {
  out << "zandor: --doctor is not built yet\n";
  return 1;
}

}  // namespace zandor::admin
