#include "admin/options.hpp"

#include "admin/doctor.hpp"

namespace zandor::admin {

bool AsksOwnOption(const std::vector<std::string>& args) {
  for (const std::string& arg : args)
    if (arg.starts_with("--")) return true;
  return false;
}

int RunOwnOption(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (!args.empty() && args[0] == "--doctor")
    return RunDoctor(std::vector<std::string>(args.begin() + 1, args.end()), out);
  err << "zandor: unknown option " << (args.empty() ? "" : args[0]) << "\n";
  return 2;
}

}  // namespace zandor::admin
