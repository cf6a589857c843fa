/*
 * Answers the "os" component's commands. System facts from uname are read once at initialize and
 * served from then on, while the locale is looked up again on every call; the remaining answers
 * are constants.
 */
#include "platform/components/os_info/os_info_component.hpp"

#include "platform/components/os_info/locale_tag.hpp"
#include "platform/components/os_info/system_facts.hpp"

namespace velmor {

namespace {

class OsInfoComponent final : public Component {
 public:
  std::string_view name() const override { return "os"; }

  Status initialize(const ApplicationHandle&, const JsonValue*) override {
    facts_ = read_system_facts();
    return {};
  }

  bool handle(const ApplicationHandle&, const ComponentCall& call, ComponentReply reply) override {
    const std::string& command = call.command;
    JsonValue answer;
    if (command == "arch") {
      answer = facts_.arch;
    } else if (command == "exe_extension") {
      answer = "";
    } else if (command == "family") {
      answer = "unix";
    } else if (command == "hostname") {
      answer = facts_.hostname;
    } else if (command == "locale") {
      auto tag = preferred_locale_tag();
      // Derived per call rather than at start-up; null when no tag can be derived.
      answer = tag ? JsonValue(*tag) : JsonValue(nullptr);
    } else if (command == "os_type" || command == "platform") {
      answer = "linux";
    } else if (command == "version") {
      answer = facts_.kernel_release;
    } else {
      // An unknown command sends no reply and returns false, leaving the call to be answered
      // elsewhere.
      return false;
    }
    reply(std::move(answer));
    return true;
  }

 private:
  SystemFacts facts_;
};

}  // namespace

std::unique_ptr<Component> make_system_info_component() {
  return std::make_unique<OsInfoComponent>();
}

}  // namespace velmor
