#pragma once

namespace lumacast {

/// Puts the application together and gives the main thread to its loop. Never returns:
/// the loop's end ends the process, and a failed start-up step ends it with code 101.
[[noreturn]] void run();

} // namespace lumacast
