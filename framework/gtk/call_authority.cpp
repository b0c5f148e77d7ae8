#include "call_authority.hpp"

namespace lumacast::gtk {

namespace {

// Stands in until the permission set's authority is in the tree: the application's own
// pages may call everything, and no other page anything.
class LocalPagesAuthority : public CallAuthority {
  public:
    Status allow_operation(std::string_view operation, const CallSource& source) const override {
        return decide(operation, source);
    }
    Status allow_host_command(std::string_view command, const CallSource& source) const override {
        return decide(command, source);
    }

  private:
    static Status decide(std::string_view name, const CallSource& source) {
        if (!source.local)
            return Error{std::string(name) + " not allowed: the page is not one of the application's own"};
        return success();
    }
};

} // namespace

std::unique_ptr<CallAuthority> make_call_authority(const AppContext&) {
    return std::make_unique<LocalPagesAuthority>();
}

} // namespace lumacast::gtk
