#pragma once

#include "framework/calls/service.hpp"

#include <string>

namespace lumacast::gtk {

/// The dialog service ("dialog"): a message dialog (message, question and confirmation, by
/// its buttons), a picker to open files or folders and a picker to save a file. Each dialog
/// is modal to the calling window only and runs on the main loop, so no window freezes
/// while it waits; the call is answered when the user closes it.
class DialogService : public Service {
  public:
    /// `default_title` heads a message dialog whose call gives no title.
    explicit DialogService(std::string default_title);

    std::string_view name() const override { return "dialog"; }
    void call(std::string_view operation, CommandCall& call) override;
    /// Replaces the page's `alert` and `confirm` with this service's message dialog; both
    /// answer with a promise (`confirm`'s gives true for Ok).
    std::string page_script() const override;
    /// Closes the dialogs that the page asked for: nobody waits for their choice any more, and
    /// each would keep its window modal over the page loaded again.
    void page_ended(std::string_view window_label) override;

  private:
    std::string m_default_title;
};

/// Makes the service; message dialogs are headed with the product's name by default.
ServiceFactory make_dialog_service();

} // namespace lumacast::gtk
