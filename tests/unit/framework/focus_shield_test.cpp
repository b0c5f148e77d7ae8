/*
 * Checks that a FocusShield wrapped around a FocusControl turns off focus acceptance on raise only
 * for a window that accepts the focus but does not hold it, and turns it back on at lift.
 * FakeFocus logs every call to set_accepts_focus, so each test compares the exact sequence of
 * changes and not just the end state. The second test expects a repeated raise and a repeated lift
 * to cause one change each way.
 */
#include "framework/platform/focus_shield.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace lumacast {
namespace {

// Stands in for a window; its fields are public so tests can set the starting state and read it
// back.
class FakeFocus : public FocusControl {
  public:
    FakeFocus(bool accepting, bool holding) : accepts(accepting), holds(holding) {}
    bool accepts_focus() const override { return accepts; }
    bool holds_focus() const override { return holds; }
    void set_accepts_focus(bool on) override {
        accepts = on;
        // Every value passed in is logged, even one equal to the current state, so a redundant
        // call also shows up.
        changes.push_back(on);
    }

    bool accepts;
    bool holds;
    std::vector<bool> changes;
};

struct ShieldCase {
    const char* title;
    bool accepts;
    bool holds;
    std::vector<bool> while_raised; // the changes between raise and lift
    bool accepts_after;
};

// Each row gives the starting accepts and holds flags, the exact changes expected while raised,
// and the accepts flag after lift. In the third row the window never accepted the focus, so lift
// must not turn acceptance on.
const ShieldCase shield_cases[] = {
    {"a focusable window without the focus takes none until lifted", true, false, {false}, true},
    {"a window holding the focus keeps taking it", true, true, {}, true},
    {"a window that never takes the focus is not made focusable", false, false, {}, false},
};

TEST(FocusShield, RaisesOnlyForAFocusableWindowWithoutTheFocus) {
    for (const ShieldCase& c : shield_cases) {
        SCOPED_TRACE(c.title);
        FakeFocus window(c.accepts, c.holds);
        FocusShield shield(window);
        shield.raise();
        // Exact equality with while_raised means any extra set_accepts_focus call, or a missing
        // one, fails the case.
        EXPECT_EQ(window.changes, c.while_raised);
        shield.lift();
        EXPECT_EQ(window.accepts, c.accepts_after);
        EXPECT_FALSE(shield.raised());
    }
}

TEST(FocusShield, ASecondRaiseKeepsTheShieldUpUntilTheOneLift) {
    FakeFocus window(true, false);
    FocusShield shield(window);
    shield.raise();
    // The window now reads as not accepting the focus; that must not end the shield early.
    shield.raise();
    EXPECT_TRUE(shield.raised());
    EXPECT_FALSE(window.accepts);
    shield.lift();
    shield.lift();
    EXPECT_TRUE(window.accepts);
    // One false and one true: the second raise and the second lift must add no calls at all.
    EXPECT_EQ(window.changes, (std::vector<bool>{false, true}));
}

} // namespace
} // namespace lumacast
