#pragma once
#include <string>
#include <string_view>

namespace avs {

// One result for the host. Its text form is "{type};{name};{method};{args};{msg}", joined without
// escaping: args often holds ";" itself, so hosts split type, name and method off the front.
struct CbResult {
  enum class Type { Complete = 0, Error = 1, Info = 2 };
  static constexpr std::string_view Default = "Success";

  Type type = Type::Info;
  std::string name;
  std::string method;
  std::string args;
  std::string msg;

  static CbResult Complete(std::string name, std::string method, std::string args, std::string msg) {
    return {Type::Complete, std::move(name), std::move(method), std::move(args), std::move(msg)};
  }
  static CbResult Error(std::string name, std::string method, std::string args, std::string msg) {
    return {Type::Error, std::move(name), std::move(method), std::move(args), std::move(msg)};
  }
  static CbResult Info(std::string name, std::string method, std::string args, std::string msg) {
    return {Type::Info, std::move(name), std::move(method), std::move(args), std::move(msg)};
  }

  static std::string_view TypeName(Type type);
  std::string ToString() const;
};

}  // namespace avs
